#pragma once
// The ceremony's closing frame ("clutch_complete"): the conversation token and
// the proof over the ceremony's eggs, in a document whose provenance slot holds
// a value the sender supplies and whose signature covers the whole document.

#include <expected>

#include "base/bytes.hpp"
#include "qorvat/network/wire/envelope.hpp"

namespace qorvat::network::wire {

struct ClutchComplete {
  Key32 tok{};
  Key32 eggs_proof{};
  Key32 provenance{};  // the header's hp, as the sender supplied it
  Key32 sender{};      // the key whose signature verified
  friend bool operator==(const ClutchComplete&, const ClutchComplete&) = default;
};

// First failure wins: the signature ("Invalid signature on ClutchComplete", or
// the verifier's own text); the signer key; the header ("Failed to parse header:
// {}"); hp of 32 bytes ("Invalid or missing header provenance hash"); the first
// section ("Failed to parse section: {}", "Expected 'clutch_complete' section,
// got '{}'"); "tok" then "eggs_proof", each hg of 32 bytes.
std::expected<ClutchComplete, WireError> parse_clutch_complete(base::ByteView doc);

}  // namespace qorvat::network::wire
