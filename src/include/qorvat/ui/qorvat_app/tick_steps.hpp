#pragma once
// The tick's own upkeep steps: the status notice and screen change, and what
// moves on screen without new input (spinner, hue, scrolls, wheel, carets).

#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"

namespace qorvat::ui {

class QorvatApp;

// The notice dies with its screen; a real screen change drops the
// focus and repaints the application planes; the launch and add-friend pairs
// follow what is in progress.
void screen_upkeep(QorvatApp& app, TickPass& pass);

// The frame delta (returned), the spinner and the hue drift.
float frame_motion(QorvatApp& app, TickPass& pass);

// Spring-back, compose momentum, wheel feed and steps, text box
// settling and the caret blink; `dt` from `frame_motion`.
void scroll_motion(QorvatApp& app, vimra::host::HostCtx& ctx, TickPass& pass, float dt);

// The view of the open conversation, when one is open and has a view.
ConversationView* open_view(QorvatApp& app);

// Last in the tick: a change in the compose box's line count asks for a redraw.
void check_compose_lines(QorvatApp& app, TickPass& pass);

// Marks the chrome layer's two application planes dirty, when it exists.
void mark_app_planes_dirty(QorvatApp& app);

}  // namespace qorvat::ui
