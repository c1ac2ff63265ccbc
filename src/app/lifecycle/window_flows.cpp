// What the window's focus and close ask of the application: the fleet's
// attention ball, the focus claim to our other devices with the open
// conversation marked read, and the durable writes drained before exit.

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/platform/presence.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/state/window_state.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

// The open conversation's unread count goes to 0 and is stored.
void mark_open_read(AppState& app) {
  const std::optional<std::size_t> contact = current_contact_index(app);
  if (!contact) return;
  conversation::Conversation* c = materialize_conversation(app, *contact);
  if (c == nullptr || c->unread == 0) return;
  c->unread = 0;
  persist_conv_state(app, static_cast<std::size_t>(c - app.conversations.data()));
}

}  // namespace

bool conversation_shown(const Screen& s) noexcept {
  return s.is(ScreenTag::contact_panel) || s.is(ScreenTag::conversation);
}

void claim_conversation_focus(AppState& app) {
  sync::send_focus_claim(app, true);
  mark_open_read(app);
}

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
    claim_conversation_focus(app);
  }
  return true;
}

void drain_durable_writes(AppState& app) {
  const bool waited = app.durable_writes->drain([](std::uint64_t pending) {
    logging::info("EXIT: draining {} queued durable write(s) before exit \u2014 quitting now would lose them",
                  {logging::LogValue::of_unsigned(pending)});
  });
  if (waited) logging::info("EXIT: durable writers drained \u2014 rows are on disk, safe to exit");
}

}  // namespace qorvat::app
