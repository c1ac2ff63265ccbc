#pragma once
// The queued group sends of the refold step: each due record (from the second
// tick after it was queued or last queued again) first makes its control row
// when it asks for one (once), then goes to the send when the group can take
// it (a member's phase, its root held, a member route); every refusal is
// logged and the record is queued again.

#include <optional>
#include <vector>

#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/app/network_events/braid_commit.hpp"

namespace qorvat::app {

struct AppState;

// Runs the due group sends; true when any was due. Only with a live session.
bool run_queued_group_sends(AppState& app);
// The exit's pass: every queued send runs whatever its stamp, so a leave, a
// join's records or an era's wraps are not lost with the process; the rows it
// makes are stored even when the send is refused.
void post_every_queued_group_send(AppState& app);

// The members' routes as the send path takes them, each member device owing
// an acknowledgement. Empty when no member is reachable.
std::vector<BraidRoute> member_braid_routes(AppState& app, const types::Id32& group_id);

}  // namespace qorvat::app
