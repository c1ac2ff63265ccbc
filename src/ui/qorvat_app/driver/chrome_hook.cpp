// The chrome event hook: every window event the host hands over is stamped,
// marks the frame for a repaint unless it only moves the pointer, scrolls or
// types into the compose box, and then goes to its branch by kind.

#include "qorvat/ui/qorvat_app/driver/pointer.hpp"
#include "qorvat/ui/qorvat_app/driver/wheel.hpp"
#include "qorvat/ui/qorvat_app/input/file_drop.hpp"
#include "qorvat/ui/qorvat_app/input/focus.hpp"
#include "qorvat/ui/qorvat_app/input/keys.hpp"
#include "qorvat/ui/qorvat_app/input/viewer_input.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/state/window_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
namespace ce = vimra::host::chrome_event;
using host::NamedKey;

// The named keys that edit or move within the compose box.
bool compose_edit_key(const host::KeyEvent& key) {
  if (key.kind == host::KeyEvent::Kind::character) return true;
  if (!key.is_named()) return false;
  switch (static_cast<NamedKey>(key.code)) {
    case NamedKey::backspace:
    case NamedKey::del:
    case NamedKey::arrow_left:
    case NamedKey::arrow_right:
    case NamedKey::arrow_up:
    case NamedKey::arrow_down:
    case NamedKey::home:
    case NamedKey::end:
    case NamedKey::space:
    case NamedKey::shift:
      return true;
    default:
      return false;
  }
}

// Typing into the focused compose box repaints only the box's own damage.
bool typing_into_compose(const QorvatApp& app, const host::ChromeEvent& event, const host::HostCtx& ctx) {
  if (!app.screen.is(ScreenTag::conversation) || (app.call && !app.call_overlay_set_aside)) return false;
  if (ctx.control || ctx.super_key || !app.compose_box || app.focus != app.compose_box->hit_id()) return false;
  if (std::holds_alternative<ce::TextCommit>(event)) return true;
  const auto* k = std::get_if<ce::Key>(&event);
  return k != nullptr && compose_edit_key(k->key);
}

bool is_press(const host::ChromeEvent& event) {
  if (const auto* b = std::get_if<ce::MouseButton>(&event)) return !b->released;
  if (const auto* k = std::get_if<ce::Key>(&event)) return !k->key.released;
  return std::holds_alternative<ce::TextCommit>(event);
}

}  // namespace

host::HostRequest QorvatApp::on_chrome_event(const host::ChromeEvent& event, host::HostCtx& ctx) {
  const base::Clock::Monotonic now = clock().monotonic_now();
  last_input_at = now;
  last_activity = now;
  if (is_press(event)) {
    last_press_at = now;
    claim_attention(*this);
  }
  shift_held = ctx.shift;
  if (!std::holds_alternative<ce::PointerMoved>(event) && !std::holds_alternative<ce::Wheel>(event) &&
      !typing_into_compose(*this, event, ctx)) {
    needs_redraw = true;
  }
  if (const std::optional<host::HostRequest> viewer = route_viewer_event(*this, event, ctx)) return *viewer;
  if (const auto* m = std::get_if<ce::PointerMoved>(&event)) return on_pointer_moved(*this, m->x, m->y, ctx);
  if (std::holds_alternative<ce::PointerLeft>(event)) return on_pointer_left(*this, ctx);
  if (const auto* b = std::get_if<ce::MouseButton>(&event)) return on_mouse_button(*this, *b, ctx);
  if (const auto* k = std::get_if<ce::Key>(&event)) return on_key_event(*this, k->key, ctx);
  if (const auto* t = std::get_if<ce::TextCommit>(&event)) return on_text_commit(*this, t->text, ctx);
  if (const auto* f = std::get_if<ce::WindowFocus>(&event)) return on_window_focus(*this, f->focused, ctx);
  if (const auto* w = std::get_if<ce::Wheel>(&event)) return on_wheel(*this, *w, ctx);
  if (std::holds_alternative<ce::ModifiersChanged>(event)) return commit_zoom(*this, ctx);
  if (const auto* d = std::get_if<ce::FileDropped>(&event)) return on_file_dropped(*this, d->path, ctx);
  // Closing and resizing are the host's.
  return host::request::kHandled;
}

}  // namespace qorvat::ui
