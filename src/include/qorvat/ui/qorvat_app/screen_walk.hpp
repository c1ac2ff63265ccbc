#pragma once
// The walk over the widgets the current screen shows, in one fixed order: the
// frame's damage report, its highlights and the delivery of clicks all take
// the widgets from here.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "qorvat/app/state/screen.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/widget.hpp"
#include "vimra/widgets/button.hpp"

namespace qorvat::ui {

class QorvatApp;

// Hands each widget the current screen shows to the visitor, in order; a
// widget that does not exist is left out.
void visit_screen_widgets(QorvatApp& app, vimra::host::WidgetVisitor& visitor);

// The call panel's buttons, in the walk's order: the primary one, the two of a
// connecting call, the two of an unanswered call in progress.
std::array<std::optional<vimra::widgets::Button>*, 5> call_panel_buttons(QorvatApp& app);
// The conversation header's two buttons that start a call with the contact.
std::array<std::optional<vimra::widgets::Button>*, 2> contact_buttons(QorvatApp& app);
// Whether the open conversation's contact shows them: a friend (not one of our
// devices) that is online, with a woven chain or a friendship.
bool contact_buttons_shown(AppState& app);

}  // namespace qorvat::ui
