#pragma once
// What the transfer layer puts on the wire: the raw DATA packet, the signed
// transfer announcement (pt_spec) and the unsigned control documents (pt_ack,
// pt_done; pt_nak and pt_ctrl are only read). Builders return empty bytes when
// the document builder fails: callers send nothing for empty bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "primitives/ed25519.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace qorvat::network::pt {

using Hash32 = std::array<std::uint8_t, 32>;
using Key32 = std::array<std::uint8_t, 32>;

inline constexpr std::size_t kPacketSize = 1024;
// The index a pt_ack names when it acknowledges the announcement itself.
inline constexpr std::uint32_t kSpecIndex = 0xFFFFFFFF;
// The largest payload a transfer carries, either way.
inline constexpr std::uint32_t kMaxTransferBytes = 64u << 20;
// All inbound reassembly buffers together.
inline constexpr std::uint64_t kMaxInboundBytes = std::uint64_t{256} << 20;
// Stream letters 'a' to 'z'; a datagram starting with one is a DATA packet.
inline constexpr std::uint8_t kFirstLetter = 0x61;
inline constexpr std::uint8_t kLastLetter = 0x7A;
inline bool is_stream_letter(std::uint8_t b) { return b >= kFirstLetter && b <= kLastLetter; }

// ceil(total / size); 0 for size 0.
std::uint32_t packet_count(std::uint64_t total, std::size_t size = kPacketSize);

// What every DATA packet of a transfer carries to show it belongs there: the
// first 8 bytes of BLAKE3("PT_DATA_v1" || transfer hash). Only the two ends (and
// whoever saw the signed announcement) know it, so a packet sent blind from a
// spoofed address is told apart from the sender's.
inline constexpr std::size_t kDataTokenSize = 8;
using DataToken = std::array<std::uint8_t, kDataTokenSize>;
DataToken data_token(const Hash32& transfer_hash);

// Letter, index as unsigned LEB128, the transfer's token, payload.
void append_leb128(base::Bytes& out, std::uint32_t value);
base::Bytes build_data_packet(base::ByteView payload, std::uint32_t index, std::uint8_t letter,
                              const DataToken& token);

struct DataPacket {
  std::uint8_t letter = 0;
  std::uint32_t index = 0;
  DataToken token{};
  base::ByteView payload;  // into the datagram
};
// An index that runs off the end, a fifth index byte with its high bit set or
// fewer than kDataTokenSize bytes after the index is not a DATA packet; neither
// is a first byte outside a-z.
std::optional<DataPacket> parse_data_packet(base::ByteView datagram);

struct SpecInfo {
  Hash32 hash{};
  std::uint32_t count = 0;
  std::uint32_t total = 0;
  std::uint16_t psize = 0;
  std::uint8_t sid = 0;
  friend bool operator==(const SpecInfo&, const SpecInfo&) = default;
};

// BLAKE3 of "PT_SPEC_v2", count, psize, total (little-endian), the hash and the
// document's creation time (e6 ticks, little-endian), so a signed announcement
// says when it was made. The letter is not covered.
Hash32 pt_spec_digest(const SpecInfo& spec, std::int64_t created);
// The signed pt_spec: created now, hp = the digest, ke = our key, ge = our
// signature over the digest.
base::Bytes pt_sign_spec(const primitives::Ed25519KeyPair& keys, const SpecInfo& spec,
                         base::Clock& clock = base::system_clock());

// psize 1 to 1024, total 1 to kMaxTransferBytes, count = ceil(total / psize).
bool spec_sizes_agree(const SpecInfo& spec);

// The five fields of a pt_spec section; none when one is missing, of the wrong
// kind or out of range, and when they disagree: psize 0 or above 1024, total 0
// or above kMaxTransferBytes, count other than ceil(total / psize).
std::optional<SpecInfo> parse_pt_spec_fields(std::span<const qxd::QxdField> fields);

// The announcement's creation time in e6 ticks; 0 when it has none of that kind.
std::int64_t spec_created(const qxd::QxdHeader& header);

// The announcement's signature: hp must be the digest recomputed from the fields
// and the creation time, ke a 32-byte key and ge its Ed25519 signature over that digest.
bool pt_verify_spec(const qxd::QxdHeader& header, const SpecInfo& spec);

enum class SpecErrorKind : std::uint8_t { not_a_spec, bad_fields, bad_signature };
struct SpecError {
  SpecErrorKind kind;
  std::string text;
};
struct SignedSpec {
  SpecInfo spec;
  std::optional<Key32> signer;  // ke, when the header has a 32-byte one
  std::int64_t created = 0;     // e6 ticks, covered by the signature
};
// A whole pt_spec document read and verified: not_a_spec when the first section
// is not "pt_spec"; bad_fields when parse_pt_spec_fields refuses it; bad_signature
// when pt_verify_spec does (the signer, if any, is in the text's place for logs).
std::expected<SignedSpec, SpecError> read_pt_spec(base::ByteView doc, const qxd::QxdHeader& header);
// The same without the signature check (never bad_signature): for a caller that
// first looks the signer up, then verifies.
std::expected<SignedSpec, SpecError> parse_pt_spec(base::ByteView doc, const qxd::QxdHeader& header);

struct AckInfo {
  Hash32 hash{};
  std::uint32_t index = 0;
  std::uint8_t sid = 0;
  friend bool operator==(const AckInfo&, const AckInfo&) = default;
};
base::Bytes build_pt_ack(const AckInfo& ack, base::Clock& clock = base::system_clock());
// The acknowledgement of a single packet: BLAKE3 of the datagram, sid 0, index 0.
base::Bytes build_pt_ack_for_bytes(base::ByteView datagram, base::Clock& clock = base::system_clock());
// The receiver's verdict on a whole transfer: hp = the hash it computed, value 1 or 0.
base::Bytes build_pt_done(bool ok, const Hash32& hash, base::Clock& clock = base::system_clock());

// Every value that holds an unsigned integer below 2^32, in order; none when none does.
std::optional<std::vector<std::uint32_t>> qxd_values_to_u32s(std::span<const qxd::QxdType> values);

// A control document as the receive side reads it: the first header entry named
// "pt_ack", "pt_nak", "pt_ctrl" or "pt_done" without a body, its values and hp.
enum class ControlKind : std::uint8_t { ack, nak, ctrl, done };
struct ControlMessage {
  ControlKind kind;
  std::optional<Hash32> hash;  // hp, when it holds 32 bytes
  std::vector<qxd::QxdType> values;
};
std::optional<ControlMessage> find_pt_control(const qxd::QxdHeader& header);

}  // namespace qorvat::network::pt
