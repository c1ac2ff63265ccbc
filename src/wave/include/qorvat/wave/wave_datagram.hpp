#pragma once
// Call datagrams: the sealed envelope every one travels in, and the media
// payload inside a 0xC7 envelope. Little-endian throughout.
//
// Envelope: kind (1), seq (u32), XChaCha20 ciphertext, the first 4 bytes of
// its Poly1305 tag. The nonce is seq followed by 20 zero bytes; the tag covers
// the ciphertext as the IETF construction does with no associated data, so
// kind and seq travel in the clear, bound in through the nonce alone.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "base/bytes.hpp"
#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/wave_key.hpp"

namespace qorvat::wave {

inline constexpr std::uint8_t kMediaKind = 0xC7;
inline constexpr std::uint8_t kFeedbackKind = 0xC8;
inline constexpr std::size_t kEnvelopeBytes = 9;
inline constexpr std::size_t kWaveTagBytes = 4;
// The largest payload sealed: a UDP datagram's room less the envelope.
inline constexpr std::size_t kMaxWavePayload = 65'507 - kEnvelopeBytes;

// The sealed datagram, or none for a payload over kMaxWavePayload.
std::optional<base::Bytes> seal_wave_datagram(std::span<const std::uint8_t, 32> key, std::uint32_t seq,
                                              base::ByteView payload, std::uint8_t kind);

enum class OpenFault : std::uint8_t {
  too_short,   // under 10 bytes
  old_step,    // its step's key is gone
  too_far,     // more than kMaxStepsAhead steps past the chain
  bad_tag,     // the tag does not verify
};

struct OpenedDatagram {
  std::uint8_t kind = 0;
  std::uint32_t seq = 0;
  base::Bytes payload;
};

// Opens `datagram` under `key` as it stands (no step logic).
std::optional<base::Bytes> open_wave_envelope(std::span<const std::uint8_t, 32> key, base::ByteView datagram);

// Opens `datagram` on `chain`: the key of its step is derived on a copy, and
// the chain takes that step only when the tag verifies. A step below the
// chain's or more than kMaxStepsAhead beyond it is refused before any work.
std::expected<OpenedDatagram, OpenFault> open_wave_datagram(WaveKey& chain, base::ByteView datagram);

// The media payload. `window` holds the window's slots; `repair`, when
// present, a repair symbol of an earlier window.
struct MediaRepair {
  std::uint8_t tier = 0;
  std::uint32_t window_id = 0;
  base::ByteView symbol;
};

struct MediaPayload {
  std::uint8_t tier = 0;
  std::uint32_t window_id = 0;
  std::optional<MediaRepair> repair;
  base::ByteView window;
  std::uint32_t sender_clock = 0;
  std::uint32_t echo = 0;
  std::uint16_t hold = 0;
  std::uint8_t lost_last_second = 0;
  bool second_marker = false;
  // As parsed: the trailer's length, 0 (none), 10 (clocks), 11 or 13 (with
  // the loss count, and the second marker). The builder always writes one.
  std::uint8_t trailer_bytes = 0;
};

inline constexpr std::uint16_t kSecondMarker = 0xFFFF;
inline constexpr std::size_t kMediaTrailerBytes = 11;
// The trailer's clocks alone: sender clock, echo and hold.
inline constexpr std::size_t kMediaClockBytes = 10;

base::Bytes build_media_payload(const MediaPayload& media);
// The payload's fields (views into `payload`), or none when its header names
// a tier above 4, a repaired tier of 4 or more, or its length fits no layout:
// the windows followed by no trailer or one of 10, 11 or 13 bytes.
std::optional<MediaPayload> parse_media_payload(base::ByteView payload);

// Frame `index` of a window of `tier`, or none when its length field
// exceeds the slot.
std::optional<base::ByteView> window_frame(base::ByteView window, std::uint8_t tier, std::size_t index);

}  // namespace qorvat::wave
