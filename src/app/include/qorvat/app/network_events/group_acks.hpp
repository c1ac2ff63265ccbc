#pragma once
// The deferred stage's group kinds: each member's acknowledgement of our group
// messages is credited to the standing member whose device sent it, the first
// acknowledgement of our era wrap cuts the group over, a leave every member
// acknowledged ends the group here, and rows every recipient has are delivered; groups a
// frame showed on an unknown era are marked stale here.

#include <cstdint>

#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

struct AppState;

void apply_group_acks(AppState& app, StatusCall& call);
// Whether our group message at `time`, still owed, is the Records row that
// carries our leave of a group we left here.
bool is_our_pending_leave(AppState& app, const types::Id32& group, std::int64_t time);
void mark_stale_era_groups(AppState& app, StatusCall& call);

}  // namespace qorvat::app
