#pragma once
// The protocol pump's steps, each run once per tick in a fixed order by
// advance_protocol (pump_run.hpp), each timed into the step profile under its
// label; the codes of the places in them that ask for a redraw.

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/clock.hpp"

namespace qorvat::app {

struct AppState;

namespace redraw_code {
inline constexpr std::uint32_t kRefoldAdopt = 196;
inline constexpr std::uint32_t kQueuedChats = 200;
inline constexpr std::uint32_t kQueuedGroupSends = 204;
// kStatusDrain = 212 (tick_frame.hpp)
inline constexpr std::uint32_t kRingTiers = 225;
inline constexpr std::uint32_t kClutchKeygens = 233;
inline constexpr std::uint32_t kClutchEncaps = 241;
inline constexpr std::uint32_t kClutchDecaps = 244;
inline constexpr std::uint32_t kClutchCeremonies = 247;
inline constexpr std::uint32_t kQueryResult = 314;
inline constexpr std::uint32_t kSearchResult = 318;
inline constexpr std::uint32_t kDeviceAddResult = 404;
inline constexpr std::uint32_t kIdeasResult = 409;
inline constexpr std::uint32_t kDiagnosticsResult = 437;
inline constexpr std::uint32_t kAddDeviceWords = 702;
inline constexpr std::uint32_t kJoinWaiter = 753;
inline constexpr std::uint32_t kJoinResults = 778;
inline constexpr std::uint32_t kServiceNotices = 840;
inline constexpr std::uint32_t kSuccession = 891;
inline constexpr std::uint32_t kFriendFold = 1008;
inline constexpr std::uint32_t kOwnFold = 1058;
inline constexpr std::uint32_t kFleetKeyFlows = 1141;
}  // namespace redraw_code

// Writes "PERF: {} took {}ms (UI thread)" when the span is over 50 whole milliseconds.
void log_if_slow(std::string_view label, base::Clock::Monotonic from, base::Clock::Monotonic to);

// Runs `apply` between two readings of the application's clock and passes the
// span to log_if_slow and to the step profile under `label`.
void timed_apply(AppState& app, std::string_view label, const std::function<void()>& apply);

// Timed as "proto: presence": on the presence screens a network tick on entry
// and every 30 s (for the open conversation's contact only on the Conversation
// screen); elsewhere, while online, a LAN beacon every 20 s counted from the
// last beacon or the last tick on a presence screen.
void presence_step(AppState& app, base::Clock::Monotonic now);

// Timed as "proto: settle_self_display": the own entries' name and avatar, and
// one fan-out grow when a ceremony with a sibling device completed.
void self_display_step(AppState& app);

}  // namespace qorvat::app
