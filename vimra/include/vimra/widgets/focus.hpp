#pragma once
// Moving the keyboard focus over the widgets of a screen.

#include "base/clock.hpp"
#include "vimra/host/widget.hpp"
#include "vimra/widgets/blink.hpp"

namespace vimra::widgets {

// Gives the keyboard focus to the widget with `id` (kNoHit: to none): every
// other widget of the walk with a focus capability loses it (a text box also
// hides its caret), the one with `id` gains it, and the caret blink restarts at
// `now`. A disabled widget has no focus capability and keeps its flag: the
// application moves the focus away before it disables the focused widget.
void set_focus(host::WidgetWalk walk, host::HitId id, Blink& blink, base::Clock::Monotonic now);

}  // namespace vimra::widgets
