#pragma once
// The signed envelope every peer frame shares: the structural header checks of
// the datagram messages, and the verified envelope of the frame parsers, which
// takes a frame in a sender's name only when that sender's key signed it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "qorvat/network/wire/wire_error.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"

namespace qorvat::network::wire {

using Key32 = std::array<std::uint8_t, 32>;
using Sig64 = std::array<std::uint8_t, 64>;

// No peer frame is larger: a transfer of the transfer layer's largest payload.
inline constexpr std::size_t kMaxFrameBytes = std::size_t{64} << 20;

// Header values read without verifying anything. Texts: "Invalid header
// timestamp", "Invalid or missing header signer pubkey", "Invalid or missing
// header provenance hash", "Invalid or missing header signature" (the punch
// codec uses them in lower case).
struct HeaderChecks {
  static std::expected<std::int64_t, WireError> timestamp(const qxd::QxdHeader& h);
  static std::expected<Key32, WireError> signer(const qxd::QxdHeader& h);
  static std::expected<Key32, WireError> provenance(const qxd::QxdHeader& h);
  static std::expected<Sig64, WireError> signature(const qxd::QxdHeader& h);
};

// The four checks in order: the values of a signed datagram message.
struct SignedHeader {
  std::int64_t timestamp = 0;
  Key32 signer{};
  Key32 provenance{};
  Sig64 signature{};
};
std::expected<SignedHeader, WireError> read_signed_header(const qxd::QxdHeader& h);

// A frame whose header verified: the header (a view of the frame's bytes) and the
// key that signed it.
struct FrameHead {
  qxd::QxdHeader header;
  Key32 sender{};        // the key whose signature verified
  std::string section;   // the first section's name, once it is read
};
// The first steps of open_any_envelope: the size, the verified header, its signer.
std::expected<FrameHead, WireError> open_frame_head(std::string_view label, base::ByteView doc);
std::expected<FrameHead, WireError> open_frame_head(std::string_view label, const base::Bytes&& doc) = delete;

// A frame whose header verified (a view of the frame's bytes) and whose first
// section is the one asked for.
struct Envelope {
  qxd::QxdHeader header;
  Key32 sender{};  // the key whose signature verified
  qxd::QxdSection section;
};

// Steps, first failure wins: size ("{name} verification failed: frame of {n}
// bytes is too large", oversized); the verified header without a pinned signer
// ("{name} verification failed: {reason}", unverified); a signer whose signature
// verified ("{name} verification failed: unsigned frame", unsigned_frame); the
// first section ("Failed to parse section: {}"); its name ("Expected '{}'
// section, got '{}'", wrong_section).
std::expected<Envelope, WireError> open_envelope(std::string_view name, base::ByteView doc);
std::expected<Envelope, WireError> open_envelope(std::string_view name, const base::Bytes&& doc) = delete;
// The same steps up to the first section, whatever its name (frames of one family
// named by their section); `label` names the frame in the texts.
std::expected<Envelope, WireError> open_any_envelope(std::string_view label, base::ByteView doc);
std::expected<Envelope, WireError> open_any_envelope(std::string_view label, const base::Bytes&& doc) = delete;

// The header's creation time as ticks: e5 sign-extended, e6, e7 by its low 64
// bits; 0 when absent or floating.
std::int64_t header_ticks(const qxd::QxdHeader& h);

}  // namespace qorvat::network::wire
