#pragma once
// The keyboard half of the chrome event hook: a key press or release, a
// committed text, the Tab order, Enter and Escape on every screen, and the
// counters of the buttons a key or a click pressed.

#include <cstdint>
#include <optional>
#include <string_view>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/host/key_event.hpp"

namespace qorvat::ui {

class QorvatApp;

// A key event (kind 6) after the hook's intake; the host action.
vimra::host::HostRequest on_key_event(QorvatApp& app, const vimra::host::KeyEvent& key, vimra::host::HostCtx& ctx);
// A committed text (kind 9) after the hook's intake; the host action.
vimra::host::HostRequest on_text_commit(QorvatApp& app, std::string_view text, vimra::host::HostCtx& ctx);

// The widget Tab moves the focus to: the one after `focused` (before it when
// `back`) among the focusable widgets of the current screen, then the window
// controls, wrapping; the first (last) when nothing or an unlisted widget is
// focused; none when the screen has no focusable widget.
std::optional<vimra::host::HitId> focus_order(QorvatApp& app, bool has_focus, vimra::host::HitId focused, bool back);

// True when `text` holds a character other than A-Z, a-z and space.
bool has_non_letter(std::string_view text);

// Enter in the Fleet page's rename box: the box goes, the focus is cleared and
// the trimmed name is stored for this device under "fleet.name." and the
// named device's id in hex.
void commit_device_name(QorvatApp& app);

// The file button's action on the Conversation screen: a notice says how to send a file.
void show_file_hint(QorvatApp& app);

// The order in which pressed buttons are acted on: after a key (attest, add,
// send, link, file) or after a pointer release (attest, add, link, file, send;
// link and send then give the compose box the focus). The call controls come
// last. Whether any action ran.
enum class CounterOrder : std::uint8_t { key, pointer };
bool poll_button_counters(QorvatApp& app, CounterOrder order, vimra::host::HostCtx& ctx);

}  // namespace qorvat::ui
