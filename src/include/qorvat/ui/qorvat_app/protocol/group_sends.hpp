#pragma once
// The queued group sends of the refold step: each due record (from the second
// tick after it was queued or last queued again) first makes its control row
// when it asks for one (once), then goes to the send when the group can take
// it (a member's phase, its root held, a member route); every refusal is
// logged and the record is queued again.

#include <optional>
#include <vector>

#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/ui/qorvat_app/status/braid_commit.hpp"

namespace qorvat::ui {

class QorvatApp;

// Runs the due group sends; true when any was due. Only with a live session.
bool run_queued_group_sends(QorvatApp& app);

// The delivery routes to the group's members we can reach: each friend among
// the participants of the group's conversation with a device key and an
// address or a device to relay to. Empty when none is reachable.
std::vector<BraidRoute> molecule_member_routes(QorvatApp& app, const types::Id32& group_token);

}  // namespace qorvat::ui
