#pragma once
// The Launch screen's handle field and attest button: the field's text handed
// to the launch flows, what those flows ask of the field, and the presses
// turned into the flows' targets.

#include <optional>
#include <string>

#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/app/launch/launch_actions.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/widgets/textbox.hpp"

namespace qorvat::ui {

class QorvatApp;

// The handle box's text ("" without a box).
std::string handle_box_text(const QorvatApp& app);
// The same, none without a box: what the flows are handed.
std::optional<std::string> handle_field(const QorvatApp& app);
// Empties the handle box: characters, caret, selection and scroll.
void empty_handle_box(QorvatApp& app);
// Gives `box` the focus with its whole text selected; nothing without the box.
void focus_with_text_selected(QorvatApp& app, std::optional<vimra::widgets::TextBox>& box);
// Gives the handle box the focus with its whole text selected.
void focus_handle_field(QorvatApp& app);
// Empties the handle box and gives it the focus, the caret at its end;
// nothing without the box.
void focus_launch_handle(QorvatApp& app);
// The attest button reads "Confirm" (`confirm`) or "Attest".
void label_attest_button(QorvatApp& app, bool confirm);

// The launch flows on the field's text as it is now.
void confirm_attestation(QorvatApp& app);
void start_join_by_pairing(QorvatApp& app, std::optional<network::SessionRoots> hint);
void on_query_result(QorvatApp& app, network::QueryResult result);
void apply_query_result(QorvatApp& app, network::QueryResult result);
bool take_query_results(QorvatApp& app);
LaunchPress launch_press(QorvatApp& app, vimra::host::HitId id);

}  // namespace qorvat::ui
