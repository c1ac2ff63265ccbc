/*
 * Guards the level rings of two sides with one mutex. Levels pushed or recorded before start or
 * after stop are dropped.
 */
#include "qorvat/wave/call_screen_slots.hpp"
#include "qorvat/wave/live.hpp"

namespace qorvat::wave {

void LevelRings::start() {
  const std::scoped_lock lock(mutex_);
  // A second start keeps the running rings and their contents.
  if (rings_) return;
  rings_.emplace();
  rings_->sides[0].emplace();
  rings_->sides[1].emplace();
}

void LevelRings::stop() {
  const std::scoped_lock lock(mutex_);
  rings_.reset();
}

void LevelRings::push(std::size_t side, const std::array<float, 4>& levels) {
  const std::scoped_lock lock(mutex_);
  if (!rings_ || side >= rings_->sides.size() || !rings_->sides[side]) return;
  LevelRing& ring = *rings_->sides[side];
  const std::uint64_t seq = ring.newest + 1;
  // The low eight bits pick the slot, so entry 257 overwrites entry 1.
  ring.slots[seq & 0xFFu] = {levels, seq};
  ring.newest = seq;
  ring.any = true;
}

void LevelRings::record(std::size_t side, std::int64_t position, std::span<const std::int16_t> samples) {
  const std::scoped_lock lock(mutex_);
  if (!rings_ || side >= rings_->sides.size() || !rings_->sides[side]) return;
  trace_record(*rings_->sides[side], position, samples);
}

}  // namespace qorvat::wave
