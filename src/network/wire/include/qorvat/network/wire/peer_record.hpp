#pragma once
// Where one device of an identity can be reached, signed by that device so that
// anyone can pass it on: the record, its form as field values, its signing
// bytes, signing and verification.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/wire/envelope.hpp"
#include "qxd/section.hpp"

namespace qorvat::network::wire {

struct PeerRecord {
  SocketAddr addr;
  Key32 handle_proof{};
  Key32 device_key{};
  std::int64_t last_seen = 0;  // OrvenTime ticks
  Sig64 signature{};           // zeros when the record carries none
  std::optional<IpAddr> lan;

  friend bool operator==(const PeerRecord&, const PeerRecord&) = default;
};

// The field "peer" with seven values: hP handle proof, ke device key, address
// bytes, u4 port, e6 last seen, LAN address bytes (empty when none), ge signature.
qxd::QxdField peer_record_fields(const PeerRecord& r);
// The first five values are required, the sixth and seventh optional.
std::expected<PeerRecord, WireError> decode_peer_record(std::span<const qxd::QxdType> values);
// Every field of that name that decodes, in order.
std::vector<PeerRecord> peer_records_named(std::span<const qxd::QxdField> fields, std::string_view name);

// "NPAKQQ_WAHT_HPLMUG_b9", handle proof, device key, the address text and the LAN
// address text (each after its u32 little-endian length), last seen (8 bytes LE).
base::Bytes peer_record_signing_bytes(const PeerRecord& r);
// Writes the device key's signature over the signing bytes into the record.
void sign_peer_record(PeerRecord& r, const primitives::Ed25519KeyPair& device);
// The device key is a valid Ed25519 key and the signature verifies with it.
bool verify_peer_record(const PeerRecord& r);

}  // namespace qorvat::network::wire
