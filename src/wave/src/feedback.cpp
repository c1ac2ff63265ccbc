/*
 * Sizes, writes and reads the feedback body: flags, window count, asked numbers, then fill
 * entries, with numbers in little-endian order. The size functions mirror the encoder byte for
 * byte, so a body can be grown up to the payload limit and its buffer reserved exactly. Parsing
 * succeeds only if the input ends where the last entry does.
 */
#include "qorvat/wave/feedback.hpp"

#include <algorithm>

#include "little_endian.hpp"
#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/wave_datagram.hpp"

namespace qorvat::wave {
namespace {

constexpr std::size_t kFeedbackHead = 6;  // flags, window count, the asked count
constexpr std::size_t kRefusedEntry = 5;
// Sequence number 4, tier 1 and window id 4; a refused entry stops after the tier, at 5.
constexpr std::size_t kServedHead = 9;

// A window's length follows from its tier alone, which is why no length is written. The refusal
// mark is tested first, as it stands for no real tier.
bool entry_well_formed(const FillEntry& e) {
  if (e.tier == kFillRefused) return e.window.empty();
  return e.tier < kTierCount && e.window.size() == window_bytes(e.tier);
}

}  // namespace

std::size_t fill_entry_bytes(const FillEntry& e) {
  return e.tier == kFillRefused ? kRefusedEntry : kServedHead + e.window.size();
}

std::size_t feedback_body_bytes(const FeedbackBody& body) {
  // Two asked numbers and one refused fill take 6 + 8 + 1 + 5 = 20 bytes.
  std::size_t n = kFeedbackHead + 4 * body.asked.size() + 1;
  for (const FillEntry& e : body.fills) n += fill_entry_bytes(e);
  return n;
}

// On false the body is unchanged, so the caller can send it as it is and keep the entry for
// another.
bool add_fill_entry(FeedbackBody& body, const FillEntry& entry) {
  if (!entry_well_formed(entry) || body.fills.size() >= kFeedbackListCap) return false;
  if (feedback_body_bytes(body) + fill_entry_bytes(entry) > kMaxWavePayload) return false;
  body.fills.push_back(entry);
  return true;
}

std::optional<base::Bytes> encode_feedback_body(const FeedbackBody& body) {
  if (body.asked.size() > kFeedbackListCap || body.fills.size() > kFeedbackListCap) return std::nullopt;
  if (!std::ranges::all_of(body.fills, entry_well_formed)) return std::nullopt;
  const std::size_t size = feedback_body_bytes(body);
  if (size > kMaxWavePayload) return std::nullopt;
  base::Bytes out;
  out.reserve(size);
  out.push_back(body.flags);
  le::put32(out, body.window_count);
  out.push_back(static_cast<std::uint8_t>(body.asked.size()));
  for (const std::uint32_t seq : body.asked) le::put32(out, seq);
  out.push_back(static_cast<std::uint8_t>(body.fills.size()));
  for (const FillEntry& e : body.fills) {
    le::put32(out, e.seq);
    out.push_back(e.tier);
    if (e.tier == kFillRefused) continue;
    le::put32(out, e.window_id);
    out.insert(out.end(), e.window.begin(), e.window.end());
  }
  return out;
}

std::optional<FeedbackBody> parse_feedback_body(base::ByteView b) {
  if (b.size() < kFeedbackHead) return std::nullopt;
  FeedbackBody body;
  body.flags = b[0];
  body.window_count = le::get32(b.data() + 1);
  const std::size_t asked = b[5];
  std::size_t at = kFeedbackHead;
  // The asked numbers and the entry count must be there.
  if (b.size() - at < 4 * asked + 1) return std::nullopt;
  body.asked.reserve(asked);
  for (std::size_t i = 0; i < asked; ++i, at += 4) body.asked.push_back(le::get32(b.data() + at));
  const std::size_t entries = b[at++];
  body.fills.reserve(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    // The subtraction cannot wrap, because `at` moves only over bytes already checked to be there.
    if (b.size() - at < kRefusedEntry) return std::nullopt;
    FillEntry e;
    e.seq = le::get32(b.data() + at);
    e.tier = b[at + 4];
    at += kRefusedEntry;
    if (e.tier != kFillRefused) {
      // Must precede window_bytes, which is asked only about tiers on the ladder.
      if (e.tier >= kTierCount) return std::nullopt;
      const std::size_t w = window_bytes(e.tier);
      if (b.size() - at < 4 + w) return std::nullopt;
      e.window_id = le::get32(b.data() + at);
      const base::ByteView window = b.subspan(at + 4, w);
      e.window.assign(window.begin(), window.end());
      at += 4 + w;
    }
    body.fills.push_back(std::move(e));
  }
  if (at != b.size()) return std::nullopt;
  return body;
}

}  // namespace qorvat::wave
