#pragma once
// The body of a feedback datagram (kind 0xC8), little-endian: flags, the
// sender's window count, the windows it asks for and the fill entries it
// serves. A fill entry is a window's sequence number and tier, then (unless
// the tier is 0xFF: the sender cannot serve it) the window's id and its
// bytes, as many as the tier's window holds. The body is read from the peer:
// every count and length is checked against its size before it is read. The
// send side's fill serving builds the same entries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"

namespace qorvat::wave {

inline constexpr std::uint8_t kFeedbackDraining = 0x01;
// Draining, wanting nothing more, and the other side seen draining.
inline constexpr std::uint8_t kFeedbackSatisfied = 0x02;
inline constexpr std::uint8_t kFillRefused = 0xFF;
inline constexpr std::size_t kFeedbackListCap = 255;

struct FillEntry {
  std::uint32_t seq = 0;
  std::uint8_t tier = kFillRefused;  // 0 to 4, or kFillRefused (no window id, no data)
  std::uint32_t window_id = 0;
  base::Bytes window;  // the window's slots; empty when refused
  friend bool operator==(const FillEntry&, const FillEntry&) = default;
};

struct FeedbackBody {
  std::uint8_t flags = 0;
  std::uint32_t window_count = 0;
  std::vector<std::uint32_t> asked;
  std::vector<FillEntry> fills;
  friend bool operator==(const FeedbackBody&, const FeedbackBody&) = default;
};

// The bytes one entry takes in a body.
std::size_t fill_entry_bytes(const FillEntry& entry);
// The bytes of the whole body.
std::size_t feedback_body_bytes(const FeedbackBody& body);

// Appends `entry` when it is well formed (tier 0 to 4 with exactly its
// window's bytes, or refused) and the body keeps room for it: at most 255
// entries and one datagram's payload. False (nothing added) otherwise.
bool add_fill_entry(FeedbackBody& body, const FillEntry& entry);

// The body's bytes; none when a list holds more than 255 numbers, an entry is
// malformed, or the body would not fit in one datagram.
std::optional<base::Bytes> encode_feedback_body(const FeedbackBody& body);

// The body's fields, the fills' windows copied out of `bytes`; none when it is
// malformed: shorter than 6 bytes, a list longer than the bytes, a tier from
// 5 to 254, or bytes left over after the last entry.
std::optional<FeedbackBody> parse_feedback_body(base::ByteView bytes);

}  // namespace qorvat::wave
