#pragma once
// The Launch screen's actions: the handle box and its button, the confirm that
// probes a handle and then attests it, the reset to idle, the presses on the
// two choices offered for a handle that already has a fleet, and the join by
// pairing words.

#include <optional>
#include <string>

#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/app/launch/launch_flow.hpp"
#include "vimra/host/hit.hpp"

namespace qorvat::ui {

class QorvatApp;
struct AppState;

// The handle box's text ("" without a box).
std::string handle_box_text(const QorvatApp& app);
// Empties the handle box: characters, caret, selection and scroll.
void empty_handle_box(QorvatApp& app);
// Gives the handle box the focus with its whole text selected.
void focus_handle_field(QorvatApp& app);
// Empties the handle box and gives it the focus, the caret at its end;
// nothing without the box.
void focus_launch_handle(QorvatApp& app);

// Sends the attest request with `roots` to the query worker and shows Attesting
// without focus; nothing without the worker.
void request_attestation(QorvatApp& app, const network::SessionRoots& roots);

// Enter in the handle box or the Attest button: a second confirm of the probed
// text attests with the probe's roots; otherwise the typed handle is probed.
// Nothing while attesting or revoked; while a claimed fleet's join runs, the
// join goes on.
void confirm_attestation(QorvatApp& app);

// A free handle's confirmation, the fork or a message go back to idle: the
// probe is forgotten and the button reads "Attest" again.
void reset_attest_to_idle(QorvatApp& app);

// A press on the Launch screen before it reaches any widget: whether the
// launch flow took it.
enum class LaunchPress : bool { goes_on, taken };
LaunchPress launch_press(QorvatApp& app, vimra::host::HitId id);

// Starts joining the fleet of the handle in the box by pairing words, when the
// box holds text and this device's keys are ready: the handle becomes the
// pending handle, the join status reads "Preparing…", the focus is dropped and
// the box emptied; once the join has started its answer is awaited until an
// attestation lands or is refused. Without keys only the status line says so.
// The join reports on a channel of the application (the flows step drains it)
// with a fresh cancel flag; nothing while a join channel exists.
void start_join_by_pairing(QorvatApp& app, std::optional<network::SessionRoots> hint);

}  // namespace qorvat::ui
