#pragma once
// The phonebook lookup: the signed address record stored at a subject's
// phonebook address, taken only when it verifies and sits at that address.
// Requests go out as async calls on a client made for the call (10 s); the
// request path is shared by every phonebook operation.

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "qxd/verified.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/fleet_op.hpp"
#include "zemk/phonebook.hpp"

namespace qorvat::network {

struct PhonebookError {
  enum class Kind : std::uint8_t { Network, NoRecord, Rejected, BadRecord };
  Kind kind = Kind::Network;
  std::string text;  // empty for NoRecord and BadRecord

  static PhonebookError network(std::string t) { return {Kind::Network, std::move(t)}; }
  static PhonebookError no_record() { return {Kind::NoRecord, {}}; }
  static PhonebookError rejected(std::string t) { return {Kind::Rejected, std::move(t)}; }
  static PhonebookError bad_record() { return {Kind::BadRecord, {}}; }
  // "network: {}", "no record", "rejected: {}", "record failed verification".
  std::string display() const;
  friend bool operator==(const PhonebookError&, const PhonebookError&) = default;
};

struct FetchedRecord {
  ::zemk::PhonebookRecord record{};
  base::Bytes eggs;  // the record's egg signatures; empty when the reply had none
  friend bool operator==(const FetchedRecord&, const FetchedRecord&) = default;
};

// BLAKE3("QORVAT_PB_ADDRESS_v1" ‖ subject): where the subject's address record lives.
::zemk::Digest32 phonebook_address(::zemk::KeyView32 subject);

// Posts a phonebook document and gives the reply body. "not_found" is NoRecord,
// another refusal Rejected ("{reason}: {detail}"); a status outside 200 to 299 is
// Network "transport {}"; "client: {}" and "post: {}" when the call cannot be made.
boost::asio::awaitable<std::expected<base::Bytes, PhonebookError>> phonebook_request(
    service_client::ZemkEndpoint endpoint, base::Bytes document);

// The record of a verified "pb_rec" reply: `rec` wrapped and exactly 256 bytes,
// `eggs` wrapped (else empty). Nothing for anything else.
std::optional<FetchedRecord> parse_phonebook_record(base::ByteView body, const qxd::PinnedKey& service_key = std::nullopt);

// The subject's address record: NoRecord when there is none (or the reply holds
// no well-formed record), BadRecord unless it verifies as an address record and
// its own address is the subject's.
boost::asio::awaitable<std::expected<FetchedRecord, PhonebookError>> phonebook_get(
    service_client::ZemkEndpoint endpoint, ::zemk::Key32 subject);

}  // namespace qorvat::network
