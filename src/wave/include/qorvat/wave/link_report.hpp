#pragma once
// The engine's periodic lines about the link: every ten seconds the round
// trip and losses of the window, then the capture clock lock with the process
// clock's source; at the end the round trip over the whole call.

#include <cstdint>
#include <string_view>

#include "qorvat/wave/align.hpp"
#include "qorvat/wave/round_trip.hpp"
#include "qorvat/wave/wave_log.hpp"

namespace qorvat::wave {

// Where the process clock comes from, as the shared time base reads it.
enum class ClockSource : std::uint8_t { gnss, ptp, ntp, peer, holdover, free };
struct ClockReading {
  ClockSource source = ClockSource::free;
  std::uint32_t uncertainty_ns = 0;
};
std::string_view clock_source_name(ClockSource source);

struct LinkWindow {
  std::uint32_t loss_ring = 0;
  std::uint64_t lost_this_window = 0;
  std::uint64_t jitter_target = 0;
  std::uint64_t depth = 0;
  std::uint64_t underruns = 0;
};

void log_link_line(WaveLog& log, const RoundTrip& rtt, const LinkWindow& w);
void log_lock_line(WaveLog& log, const ClockLock& lock, ClockReading clock);
// Only when the call had a round-trip sample.
void log_link_end(WaveLog& log, const RoundTrip& rtt, std::uint64_t jitter_target);

}  // namespace qorvat::wave
