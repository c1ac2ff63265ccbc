#pragma once
// One piece of a call's media as the call engine spools it while the call runs:
// flags, the media's time, the wire datagram's serial and position, gain and
// holes, and the payload. All numbers little-endian. Sealed on its own under the
// spool key with the nonce of its index in the file.

#include <array>
#include <cstdint>
#include <optional>

#include "base/bytes.hpp"

namespace qorvat::wave {

// The low nibble of `flags`: archive (the local voice, 10 ms Opus), render (5 ms
// of what the speaker played, 16-bit PCM), any other value a wire stream's number.
inline constexpr std::uint8_t kSpoolKindMask = 0x0F;
inline constexpr std::uint8_t kSpoolArchive = 14;
inline constexpr std::uint8_t kSpoolRender = 13;
inline constexpr std::uint8_t kSpoolGain = 0x10;    // gain_q8 and holes follow
inline constexpr std::uint8_t kSpoolFill = 0x20;    // a fill record
inline constexpr std::uint8_t kSpoolSerial = 0x40;  // serial and position follow
inline constexpr std::uint8_t kSpoolPcm = 0x80;     // the wire payload is 16-bit PCM

// The records the call engine writes, before the serial flag of a tagged one.
inline constexpr std::uint8_t kSpoolOwnLive = 0;                         // own live frame, wire stream 0
inline constexpr std::uint8_t kSpoolOwnHigh = kSpoolGain | kSpoolArchive;  // 10 ms of the gained microphone
inline constexpr std::uint8_t kSpoolPeerLive = 1;                        // a peer frame received live
inline constexpr std::uint8_t kSpoolPeerRawLive = kSpoolPcm | kSpoolPeerLive;
inline constexpr std::uint8_t kSpoolPeerFill = kSpoolFill | kSpoolPeerLive;  // a peer frame a fill delivered
inline constexpr std::uint8_t kSpoolPeerRawFill = kSpoolPcm | kSpoolFill | kSpoolPeerLive;

struct SpoolRecord {
  std::uint8_t flags = 0;
  std::uint64_t stamp = 0;  // OrvenTime ticks of the media
  std::uint32_t serial = 0;
  std::uint8_t position = 0;
  std::uint16_t gain_q8 = 256;
  std::uint8_t holes = 0;
  base::Bytes payload;

  std::uint8_t kind() const { return flags & kSpoolKindMask; }
  bool has_serial() const { return (flags & kSpoolSerial) != 0; }
  bool has_gain() const { return (flags & kSpoolGain) != 0; }
  bool is_fill() const { return (flags & kSpoolFill) != 0; }
  bool is_pcm() const { return (flags & kSpoolPcm) != 0; }
  bool is_archive() const { return kind() == kSpoolArchive; }
  bool is_render() const { return kind() == kSpoolRender; }
  bool is_wire() const { return !is_archive() && !is_render(); }

  friend bool operator==(const SpoolRecord&, const SpoolRecord&) = default;
};

// The record in a plaintext, or none when it is shorter than its fixed part.
std::optional<SpoolRecord> parse_spool_record(base::ByteView plain);
// The plaintext `parse_spool_record` reads back (the extension fields the flags name).
base::Bytes encode_spool_record(const SpoolRecord& record);

// Record i's 24-byte nonce: i as u64, then 16 zero bytes.
std::array<std::uint8_t, 24> spool_nonce(std::uint64_t index);

}  // namespace qorvat::wave
