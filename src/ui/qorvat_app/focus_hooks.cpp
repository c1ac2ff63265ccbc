// Focus changes of the window: the fleet's attention ball, the focus claim to
// our other devices, the open conversation marked read, and the drafts saved
// when the focus goes.

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/platform/presence.hpp"
#include "qorvat/ui/qorvat_app/messaging.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/window_state.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

// The screens whose conversation a focus change concerns.
bool conversation_shown(const Screen& s) noexcept {
  return s.is(ScreenTag::contact_panel) || s.is(ScreenTag::conversation);
}

// The open conversation's unread count goes to 0 and is stored.
void mark_open_read(AppState& app) {
  const std::optional<std::size_t> contact = current_contact_index(app);
  if (!contact) return;
  conversation::Conversation* c = materialize_conversation(app, *contact);
  if (c == nullptr || c->unread == 0) return;
  c->unread = 0;
  persist_conv_state(app, static_cast<std::size_t>(c - app.conversations.data()));
}

void claim_focus(AppState& app) {
  sync::send_focus_claim(app, true);
  mark_open_read(app);
}

}  // namespace

bool claim_attention(AppState& app) {
  if (!app.open_conversation) return false;
  const std::array<std::uint8_t, 32> token = *app.open_conversation;
  AttentionBall& ball = app.attention;
  if (ball.claimed && ball.token == token) return false;

  const auto now = static_cast<std::uint64_t>(std::max<std::int64_t>(qxd::OrvenTime::now(app.clock()), 0));
  const bool before = ball.claimed;
  // Strictly rising within a run, even when the clock steps back.
  ball.osc = before ? std::max(now, ball.osc + 1) : now;
  ball.claimed = true;
  ball.token = token;
  if (const zemk::DeviceSigner* keys = app.services->device_keys()) {
    ball.holder = sync::BallHolder{keys->ed25519_public_key(), static_cast<std::int64_t>(ball.osc)};
  }
  app.services->set_holds_ball(true);
  if (before) logging::info("ATTN: took the ball (osc {})", {logging::LogValue::of_unsigned(ball.osc)});

  if (auto frame = sync::build_attn_frame(app, ball.osc, token)) sync::broadcast_to_siblings(app, *frame);
  if (app.focus_sync && conversation_shown(app.screen) && platform::window_visible && platform::window_focused) {
    claim_focus(app);
  }
  return true;
}

void QorvatApp::on_focus(bool focused) {
  platform::window_focused = focused;
  if (chrome && chrome->focused != focused) {
    // The border follows on the next frame, the layer's colours on its repaint.
    chrome->focused = focused;
    if (app_plane_b < chrome->planes.size()) chrome->planes[app_plane_b].dirty = true;
    needs_redraw = true;
  }
  if (focused) {
    last_activity = clock().monotonic_now();
    if (claim_attention(*this)) return;
    if (focus_sync && conversation_shown(screen)) claim_focus(*this);
    return;
  }
  save_open_draft(*this);
  if (focus_sync && conversation_shown(screen)) sync::send_focus_claim(*this, false);
}

}  // namespace qorvat::ui
