#pragma once
// The clock consensus duties of the drain's pre-loop: the intake of consensus
// results (the time base fed, the last consensus kept, the banner raised when
// our clock is more than 30 s off; a warning only, the clock is never set),
// and the re-verification that asks for a consensus when none was asked yet,
// once an hour, and after the wall clock jumped against the monotonic one.

#include <cstdint>

#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

inline constexpr std::int64_t kClockBannerTicks = 42'612'234'780;  // 30 s
inline constexpr std::uint64_t kClockReverifySeconds = 3600;

void take_clock_consensus(AppState& app, StatusCall& call);
void reverify_clock(AppState& app, StatusCall& call);

}  // namespace qorvat::app
