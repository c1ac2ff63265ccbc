/*
 * Keeps two bounded in-memory indexes of spooled records and looks entries up by binary search.
 * Entries must therefore be added in ascending order of seq and, for the mic index, of place.index
 * too.
 */
#include "qorvat/wave/spool_index.hpp"

#include <algorithm>

namespace qorvat::wave {
namespace {

template <class Entry>
void add_bounded(std::deque<Entry>& index, const Entry& e) {
  // At the cap the oldest entry makes room, so lookups for old records come back empty.
  if (index.size() >= kSpoolIndexCap) index.pop_front();
  index.push_back(e);
}

template <class Entry>
std::vector<Entry> entries_of(const std::deque<Entry>& index, std::uint32_t seq) {
  // Entries with the same seq lie side by side, so the scan stops at the first different one.
  auto first = std::ranges::lower_bound(index, seq, {}, &Entry::seq);
  std::vector<Entry> out;
  for (; first != index.end() && first->seq == seq; ++first) out.push_back(*first);
  return out;
}

}  // namespace

void SpoolIndexes::add_live(const LiveFrameEntry& e) { add_bounded(live_, e); }
void SpoolIndexes::add_mic(const MicRecordEntry& e) { add_bounded(mic_, e); }

std::vector<LiveFrameEntry> SpoolIndexes::live_of(std::uint32_t seq) const { return entries_of(live_, seq); }
std::vector<MicRecordEntry> SpoolIndexes::mic_of(std::uint32_t seq) const { return entries_of(mic_, seq); }

std::vector<MicRecordEntry> SpoolIndexes::mic_around(const MicRecordEntry& e, std::size_t before,
                                                     std::size_t after) const {
  auto at = std::ranges::lower_bound(mic_, e.place.index, {}, [](const MicRecordEntry& m) { return m.place.index; });
  if (at == mic_.end() || at->place.index != e.place.index) return {};
  const auto pos = static_cast<std::size_t>(at - mic_.begin());
  // The range is clamped at both ends: pos 2 with before 5 starts at 0, and after 3 ends before 6
  // or at the size.
  const std::size_t first = pos - std::min(pos, before);
  const std::size_t last = std::min(mic_.size(), pos + after + 1);
  return {mic_.begin() + static_cast<std::ptrdiff_t>(first), mic_.begin() + static_cast<std::ptrdiff_t>(last)};
}

}  // namespace qorvat::wave
