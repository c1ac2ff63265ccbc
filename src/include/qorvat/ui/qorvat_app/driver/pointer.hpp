#pragma once
// The pointer half of the chrome event hook: moves with the hover pass and the
// text drags, the pointer leaving the window, presses and releases of the left
// button, and the press on a text field with its click counting.

#include <chrono>
#include <cstddef>
#include <span>
#include <utility>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"
#include "vimra/host/chrome_event.hpp"
#include "vimra/host/hit.hpp"

namespace qorvat::ui {

class QorvatApp;

// Presses on one field this close together count as a double or triple click.
inline constexpr std::chrono::milliseconds kMultiClickWindow{400};

vimra::host::HostRequest on_pointer_moved(QorvatApp& app, float x, float y, vimra::host::HostCtx& ctx);
vimra::host::HostRequest on_pointer_left(QorvatApp& app, vimra::host::HostCtx& ctx);
vimra::host::HostRequest on_mouse_button(QorvatApp& app, const vimra::host::chrome_event::MouseButton& button,
                                         vimra::host::HostCtx& ctx);

// A left press on the text field `hit` at (x, y): the click count rises for a
// press on the same field within the window (up to 3, else back to 1), the
// field takes the focus and a drag starts; one click places the caret, two
// select the word under the pointer, three the whole text. False (nothing
// changes) when `hit` is no enabled text field.
bool press_widget(QorvatApp& app, vimra::host::HitId hit, float x, float y);

// The run of characters of one class (word characters, white space, the rest)
// around index i of `chars`, never crossing a line break: [start, end). Empty
// text gives [0, 0).
std::pair<std::size_t, std::size_t> word_around(std::span<const char32_t> chars, std::size_t i);

}  // namespace qorvat::ui
