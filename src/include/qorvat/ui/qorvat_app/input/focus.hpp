#pragma once
// The keyboard focus: which widgets take typed text, and the window's own
// focus as the chrome event hook hands it over.

#include <optional>
#include <vector>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/widgets/textbox.hpp"

namespace qorvat::ui {

class QorvatApp;

// The single-line text boxes that exist, in the order typed text is looked up:
// the handle box, the search box, the Ideas note, the handle confirmation, the
// Fleet page's rename and departure boxes, the group's title and every profile
// row's box.
std::vector<vimra::widgets::TextBox*> text_entry_boxes(QorvatApp& app);
// The one of them with id `id`; null when none.
vimra::widgets::TextBox* text_box_with_id(QorvatApp& app, vimra::host::HitId id);

// `want` is set and `id` is one of the text-entry widgets that exist (those
// boxes and the compose box).
bool is_text_entry(QorvatApp& app, bool want, vimra::host::HitId id);

// The text field typing goes to on the current screen when it has exactly
// one: the Launch and add-device handle field (while it takes text), the
// Ready search field, the compose box of a conversation that can be written
// to. Null on other screens.
std::optional<vimra::host::HitId> lone_text_field(QorvatApp& app);

// With nothing focused, gives the screen's lone text field the focus, the
// caret at its end. Answers whether the focus moved.
bool focus_lone_text_field(QorvatApp& app);

// The window gained or lost the keyboard focus: the process-wide flag, the
// chrome's look and the caret blink follow. The answer is 1 (nothing for the host).
vimra::host::HostRequest on_window_focus(QorvatApp& app, bool focused, vimra::host::HostCtx& ctx);

}  // namespace qorvat::ui
