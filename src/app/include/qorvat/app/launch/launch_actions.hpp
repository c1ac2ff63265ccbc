#pragma once
// The Launch screen's flows: the confirm that probes a handle and then attests
// it, the reset to idle, the choices offered for a handle that already has a
// fleet, and the join by pairing words. `field` is the handle field's text as
// the screen hands it in; none without the field.

#include <cstdint>
#include <optional>
#include <string>

#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/app/launch/launch_flow.hpp"

namespace qorvat::app {

struct AppState;

// Asks the screens to focus the handle field with its whole text selected.
void select_handle_field(AppState& app);

// Sends the attest request with `roots` to the query worker and shows Attesting
// without focus; nothing without the worker.
void request_attestation(AppState& app, const network::SessionRoots& roots);

// Enter in the handle field or the Attest button: a second confirm of the
// probed text attests with the probe's roots; otherwise the typed handle is
// probed. Nothing while attesting or revoked, or with the field missing or
// empty; while a claimed fleet's join runs, the join goes on.
void confirm_attestation(AppState& app, std::optional<std::string> field);

// A free handle's confirmation, the fork or a message go back to idle: the
// probe is forgotten and the button reads "Attest" again.
void reset_attest_to_idle(AppState& app);

// What a press on the Launch screen landed on, as the flows tell it apart.
enum class LaunchTarget : std::uint8_t { attest_button, thats_me, not_me, elsewhere };

// A press on the Launch screen before it reaches any widget: whether the
// launch flow took it.
enum class LaunchPress : bool { goes_on, taken };
LaunchPress launch_press(AppState& app, LaunchTarget target, std::optional<std::string> field);

// Starts joining the fleet of the handle in the field by pairing words, when
// the field holds text and this device's keys are ready: the handle becomes
// the pending handle, the join status reads "Preparing…", the focus is dropped
// and the field emptied; once the join has started its answer is awaited
// until an attestation lands or is refused. Without keys only the status line
// says so. The join reports on a channel of the application (the flows step
// drains it) with a fresh cancel flag; nothing while a join channel exists.
void start_join_by_pairing(AppState& app, std::optional<std::string> field, std::optional<network::SessionRoots> hint);

}  // namespace qorvat::app
