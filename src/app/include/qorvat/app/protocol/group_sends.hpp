#pragma once
// The queued group sends of the refold step: each due record (from the second
// tick after it was queued or last queued again) first makes its control row
// when it asks for one (once), then goes to the send when the group can take
// it (a member's phase, its root held, a member route); every refusal is
// logged and the record is queued again.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qorvat/conversation/message_row.hpp"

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

// Posts our message to the group `group`, only while the session is live: the
// row (its links, the staged attachment taken, the next message stamp, our
// session key as its author) joins the group's conversation and storage, and
// its send is queued for the refold step. A row of reference kind 2 or 3
// leaves the view's working value alone. Whether it was posted; without a
// session, or without the group's conversation, nothing changes.
bool post_group_message(AppState& app, const types::Id32& group, std::string_view text, std::uint8_t ref_kind,
                        std::int64_t ref_ts, std::span<const conversation::RowMark> marks = {});

// The members' routes as the send path takes them, each member device owing
// an acknowledgement. Empty when no member is reachable. `members`, when
// given, gets the member each route reaches.
std::vector<BraidRoute> member_braid_routes(AppState& app, const types::Id32& group_id,
                                            std::vector<types::Id32>* members = nullptr);

}  // namespace qorvat::app
