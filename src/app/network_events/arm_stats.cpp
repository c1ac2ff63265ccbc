/*
 * Adds up count and total milliseconds per status update kind and formats the three kinds with the
 * largest totals as text.
 */
#include "qorvat/app/network_events/arm_stats.hpp"

#include <algorithm>

namespace qorvat::app {

std::uint64_t whole_ms(base::Clock::Monotonic from, base::Clock::Monotonic to) noexcept {
  // A clock pair in the wrong order gives 0; without this the unsigned cast would turn a negative
  // span into a huge number.
  if (to <= from) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

void ArmStats::add(std::size_t kind, std::uint64_t ms) {
  if (slot_[kind] == kNone) {
    // Taken before the push, so the size is the index the new entry is about to get.
    slot_[kind] = static_cast<std::uint8_t>(entries_.size());
    entries_.push_back({network::status::kStatusUpdateNames[kind]});
  }
  Entry& e = entries_[slot_[kind]];
  e.count += 1;
  e.total_ms += ms;
}

std::string ArmStats::top_arms() const {
  std::vector<Entry> sorted = entries_;
  // Stable, so kinds with equal totals keep the order in which they were first seen.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.total_ms > b.total_ms; });
  std::string out;
  for (std::size_t i = 0; i < sorted.size() && i < 3; ++i) {
    if (i != 0) out += ", ";
    out += sorted[i].name;
    out += ' ' + std::to_string(sorted[i].total_ms) + "ms x" + std::to_string(sorted[i].count);
  }
  return out;
}

}  // namespace qorvat::app
