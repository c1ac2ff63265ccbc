// The keyboard focus: one operation moves it, keeps every widget's focused
// flag in step, commits a profile row left behind and restarts the caret
// blink; the window's own focus comes from the chrome event hook.

#include "qorvat/ui/qorvat_app/input/focus.hpp"

#include "qorvat/platform/presence.hpp"
#include "qorvat/ui/qorvat_app/compose/compose_controls.hpp"
#include "qorvat/ui/qorvat_app/settings/relabel.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/settings/profile_fields.hpp"
#include "vimra/widgets/focus.hpp"

namespace qorvat::ui {
namespace {

// A row can own two boxes, its value and an optional label, and focus on either counts as being on
// the row.
bool on_profile_row(const QorvatApp& app, vimra::host::HitId id) {
  for (const ProfileRow& row : app.profile_rows) {
    if (row.box.hit_id() == id || (row.label_box && row.label_box->hit_id() == id)) return true;
  }
  return false;
}

}  // namespace

// Lists the single-line boxes that exist at this moment. The pointers reach into the app's
// optionals and profile rows, so they must not be kept across a change to those. The compose box
// has another type and is absent, which is why is_text_entry checks it separately.
std::vector<vimra::widgets::TextBox*> text_entry_boxes(QorvatApp& app) {
  std::vector<vimra::widgets::TextBox*> out;
  for (auto* box : {&app.pair_words_box, &app.search_box, &app.note_box, &app.idea_note_box, &app.handle_confirm_box,
                    &app.device_name_box, &app.departure_words_box, &app.molecule_name_box,
                    &app.custom_field_box}) {
    if (*box) out.push_back(&**box);
  }
  for (ProfileRow& row : app.profile_rows) {
    out.push_back(&row.box);
    if (row.label_box) out.push_back(&*row.label_box);
  }
  return out;
}

vimra::widgets::TextBox* text_box_with_id(QorvatApp& app, vimra::host::HitId id) {
  // Stops the no-hit value from matching a box that carries it as its id.
  if (id == vimra::host::kNoHit) return nullptr;
  for (vimra::widgets::TextBox* box : text_entry_boxes(app)) {
    if (box->hit_id() == id) return box;
  }
  return nullptr;
}

bool is_text_entry(QorvatApp& app, bool want, vimra::host::HitId id) {
  if (!want || id == vimra::host::kNoHit) return false;
  if (app.compose_box && app.compose_box->hit_id() == id) return true;
  return text_box_with_id(app, id) != nullptr;
}

// Returns true when the focus changed. When it was already as asked, the answer is whether the id
// is a text field, and the blink and the pending edits are left alone.
bool QorvatApp::set_focus(std::optional<vimra::host::HitId> id) {
  const bool want = id.has_value();
  const vimra::host::HitId hit = id.value_or(vimra::host::kNoHit);
  if (want) focus_screen = screen;
  if ((want && focus == id) || (!want && !focus)) return is_text_entry(*this, want, hit);
  const std::optional<vimra::host::HitId> old = focus;
  // Committed while focus still names the row being left. This also happens when moving between
  // the value and the label of one row.
  if (old && on_profile_row(*this, *old)) commit_profile_edits(*this);
  focus = id;
  // Every widget the application holds, so that none keeps a flag from a screen left behind.
  vimra::widgets::set_focus([this](vimra::host::WidgetVisitor& v) { visit_widgets(v); }, hit, caret_blink,
                            clock().monotonic_now());
  // A redraw is asked for only if a text field gained or lost the focus; moves between other
  // widgets don't dirty the plane here.
  if ((old && is_text_entry(*this, true, *old)) || is_text_entry(*this, want, hit)) {
    if (chrome && app_plane_a < chrome->planes.size()) chrome->planes[app_plane_a].dirty = true;
    needs_redraw = true;
  }
  return true;
}

// Gives the id of the screen's one text field, or nothing if it is missing, disabled or out of
// play. On the launch screen that covers the attesting and revoked states; in a conversation, a
// visible call overlay, an open viewer or disabled composing.
std::optional<vimra::host::HitId> lone_text_field(QorvatApp& app) {
  const auto open_box = [](const std::optional<vimra::widgets::TextBox>& box) -> std::optional<vimra::host::HitId> {
    if (!box || !box->enabled) return std::nullopt;
    return box->hit_id();
  };
  switch (app.screen.tag) {
    case ScreenTag::launch:
      if (app.screen.is_launch(LaunchStatus::Attesting) || app.screen.is_launch(LaunchStatus::Revoked)) return std::nullopt;
      return open_box(app.attest_box());
    case ScreenTag::add_device:
      return open_box(app.pair_words_box);
    case ScreenTag::ready:
    case ScreenTag::searching:
      return open_box(app.search_box);
    case ScreenTag::conversation: {
      if (app.call && !app.call_overlay_set_aside) return std::nullopt;
      const ConversationScreen& v = app.conversation_screen;
      if (app.image_viewer_open || v.image_viewer || v.text_viewer) return std::nullopt;
      if (!app.compose_box || !app.compose_box->enabled || !compose_enabled(app)) return std::nullopt;
      return app.compose_box->hit_id();
    }
    default:
      return std::nullopt;
  }
}

// Leaves an existing focus alone. For a single-line box the caret goes behind the last character
// and the selection is dropped; the compose box isn't found by text_box_with_id, so its caret
// stays where it was.
bool focus_lone_text_field(QorvatApp& app) {
  if (app.focus) return false;
  const std::optional<vimra::host::HitId> field = lone_text_field(app);
  if (!field) return false;
  app.set_focus(*field);
  if (vimra::widgets::TextBox* box = text_box_with_id(app, *field)) {
    box->anchor.reset();
    box->caret = box->chars.size();
  }
  return app.focus == field;
}

vimra::host::HostRequest on_window_focus(QorvatApp& app, bool focused, vimra::host::HostCtx& ctx) {
  platform::window_focused = focused;
  if (focused && ctx.window != nullptr) ctx.window->request_redraw();
  // Only a real change dirties the plane, so a repeated event with the same state doesn't force
  // the chrome to be drawn again.
  if (app.chrome && app.chrome->focused != focused) {
    app.chrome->focused = focused;
    if (app.app_plane_b < app.chrome->planes.size()) app.chrome->planes[app.app_plane_b].dirty = true;
    if (ctx.window != nullptr) ctx.window->request_redraw();
  }
  if (!focused) {
    // With no next toggle the caret stops blinking while the window is in the background. Coming
    // back restarts it only if a text field holds the focus, which itself is kept throughout.
    app.caret_blink.next_toggle.reset();
  } else if (app.focus && is_text_entry(app, true, *app.focus)) {
    app.caret_blink.restart(app.clock().monotonic_now());
  }
  return vimra::host::request::kHandled;
}

}  // namespace qorvat::ui
