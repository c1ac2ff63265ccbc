#pragma once
// History pages between devices as the drain sees them. The request arm
// drops replays, floods and stale or future requests, decides whether the
// requester may read the conversation (a friend of it, or one of our live
// siblings) and under which key the page is sealed, and hands the reading,
// sealing and sending to the seal worker. The page arm picks the key that
// opens a page that arrived and hands the opening to the seal worker. The
// walk asks, one conversation at a time, for the page before the oldest row
// held, with an expiry and a back-off.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qorvat/network/status/status_update.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/app/network_events/drain_steps.hpp"
#include "qorvat/app/history/history_state.hpp"

namespace qorvat::app {

struct AppState;

inline constexpr std::int64_t kHistoryFloodTicks = 710'203'913;          // 0.5 s
inline constexpr std::int64_t kHistoryStaleTicks = 852'244'695'600;      // 600 s
inline constexpr std::int64_t kHistoryAheadTicks = 426'122'347'800;      // 300 s
inline constexpr std::int64_t kHistoryExpiryTicks = 63'918'352'170;      // 45 s
inline constexpr std::int64_t kHistoryRetryTicks = 2'840'815'652;        // 2 s
inline constexpr std::uint32_t kHistoryPageRows = 50;

// The shared time base's current time (Orven ticks), through the history
// seam when a test gave one.
std::int64_t shared_time_now(AppState& app);

// Whether a request stamped `sent` (Orven ticks; 0: unstamped) lies outside its
// window: older than `stale_ticks` by `now`, or more than `ahead_ticks` past
// the shared time base.
bool outside_time_window(AppState& app, std::int64_t now, std::int64_t sent, std::int64_t stale_ticks,
                         std::int64_t ahead_ticks);

// The first participant of `chains` that is not our identity's public key.
std::optional<types::Id32> peer_participant(AppState& app, const types::FriendshipChains& chains);

// The rows a request for `limit` is served: 1 for 0, else at most 50.
std::uint32_t history_page_size(std::uint32_t limit);
// The text a page without the sender's key fingerprint names it by.
std::string_view dash_string();

void on_history_request(AppState& app, StatusCall& call, const network::status::HistoryRequestReceived& update);
void on_history_page(AppState& app, StatusCall& call, const network::status::HistoryPageReceived& update);
void install_history_arms(StatusHandlers& handlers);
// The pre-loop drain of opened pages: each goes to merge_history_page.
void take_history_pages(AppState& app, StatusCall& call);

// The sibling that answers for friends that are offline, when there is one.
std::optional<sync::WalkCandidate> choose_history_host(AppState& app);
// One candidate per history peer route (sync::HistoryPeerRoutes, `host` as
// the sibling route) whose conversation is among `wanted` (tokens of
// conversations that want pages).
std::vector<sync::WalkCandidate> history_walk_candidates(AppState& app, const std::optional<sync::WalkCandidate>& host,
                                                         std::span<const sync::Key32> wanted);
// The walk's step of the deferred stage.
void run_history_walk(AppState& app, StatusCall& call);

}  // namespace qorvat::app
