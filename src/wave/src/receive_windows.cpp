/*
 * Gathers the parts of each media window by sequence number until a decoder can restore it, and
 * tracks which windows were received, wanted or lost. take returns a restored window but does not
 * mark it; completed does that, and from then on take ignores parts of that window. Parts below
 * the cursor are ignored too.
 */
#include "qorvat/wave/receive_windows.hpp"

#include <algorithm>

#include "qorvat/wave/repair_queue.hpp"
#include "qorvat/wave/ladder.hpp"

namespace qorvat::wave {

PartResult ReceiveWindows::take(const MediaPart& part) {
  if (!established_) {
    cursor_ = part.seq;
    established_ = true;
  }
  if (part.seq < cursor_ || completed_.contains(part.seq)) return {};
  if (part.tier == kPlaidTier) {
    // Raw PCM has no repair: its own part is the whole window.
    if (part.esi != 0) return {};
    return {PartOutcome::restored,
            RestoredWindow{part.seq, part.tier, part.window_id, base::Bytes(part.bytes.begin(), part.bytes.end())}};
  }
  auto at = assembly_.find(part.seq);
  if (at == assembly_.end()) {
    // The first part to arrive, source or repair, sets the symbol size, tier and window id for the
    // whole assembly.
    const auto params = window_repair_parameters(part.bytes.size());
    auto decoder = raptorq::BlockDecoder::make(1, params.symbol_size);
    if (!decoder) return {PartOutcome::tier_mismatch, std::nullopt};
    at = assembly_.emplace(part.seq, WindowAssembly{part.tier, part.window_id, std::move(*decoder)}).first;
  }
  if (at->second.tier != part.tier) return {PartOutcome::tier_mismatch, std::nullopt};
  auto restored = at->second.decoder.add(part.esi, part.bytes);
  if (!restored || !*restored) return {PartOutcome::pending, std::nullopt};
  RestoredWindow w{part.seq, at->second.tier, at->second.window_id, std::move(**restored)};
  assembly_.erase(at);
  return {PartOutcome::restored, std::move(w)};
}

void ReceiveWindows::completed(std::uint32_t seq) {
  completed_.insert(seq);
  mark_received(seq);
  wanted_.erase(seq);
}

void ReceiveWindows::mark_received(std::uint32_t seq) {
  if (seq >= kReceivedMapLimit) return;
  if (received_.size() <= seq) {
    // Doubling keeps resizes rare: with 101 entries, seq 101 grows the map to 202, or to the limit
    // if that is lower.
    received_.resize(std::min<std::size_t>(std::max<std::size_t>(seq + 1, received_.size() * 2), kReceivedMapLimit));
  }
  received_[seq] = true;
}

bool ReceiveWindows::received(std::uint32_t seq) const { return seq < received_.size() && received_[seq]; }

void ReceiveWindows::lose_cursor() {
  if (!received(cursor_) && wanted_.size() < kWantedSetCap) wanted_.insert(cursor_);
  assembly_.erase(cursor_);
  ++lost_;
}

// The map is ordered by sequence number, so this keeps the window at the cursor itself.
void ReceiveWindows::drop_below_cursor() { assembly_.erase(assembly_.begin(), assembly_.lower_bound(cursor_)); }

}  // namespace qorvat::wave
