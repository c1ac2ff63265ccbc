/*
 * Carries out the follow-up work that a status call has gathered in its StatusCall record: syncing
 * with sibling devices, settling which device holds the attention ball, and notifying about rows
 * that a dropped claim had kept quiet. The functions share no locals and talk only through
 * StatusCall and AppState, and those whose field is unset leave the state alone.
 * reannounce_to_siblings reads the holder that settle_ball_holder can change, so it announces
 * whatever holder stands when it runs.
 */
#include "qorvat/app/network_events/presence_follow_ups.hpp"

#include <vector>

#include "logging/log.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/row_batch.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/presence_state.hpp"
#include "qorvat/app/reach/attention.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;

std::optional<DrainKey> ball_device_key(const AppState& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr) return std::nullopt;
  return keys->ed25519_public_key();
}

// The friend whose conversation has `token`.
std::optional<std::size_t> friend_of_token(AppState& app, const DrainKey& token) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (app.contacts[i].sibling) continue;
    if (contact_token(app, app.contacts[i]) == token) return i;
  }
  return std::nullopt;
}

}  // namespace

void sibling_online_sweep(AppState& app, StatusCall& call) {
  if (!call.sibling_came_online) return;
  sync::arm_history_fleet_sweep(app, "sibling online");
  sync::redeliver_fleet_forwards(app);
}

void settle_ball_holder(AppState& app, StatusCall& call) {
  std::optional<sync::BallHolder>& holder = app.attention.holder;
  // The reported device is compared with the current holder again, so a note about a device that
  // no longer holds the ball voids nothing. With no holder left, this device counts as holding it.
  if (call.ball_holder_offline && holder && holder->device_key == *call.ball_holder_offline) {
    holder.reset();
    app.services->set_holds_ball(true);
    logging::info("ATTN: holder {} went offline \u2014 ball voided",
                  {LogValue::of_text(key8(*call.ball_holder_offline))});
  }
  if (!call.pass_ball_holder) return;
  holder = call.pass_ball_holder;
  // A passed ball is applied after the void, so it wins when one call carries both. Without a key
  // of our own there is nothing to compare, and the flag is set to true.
  const std::optional<DrainKey> own = ball_device_key(app);
  app.services->set_holds_ball(!own || holder->device_key == *own);
}

void notification_sweep(AppState& app, StatusCall& call) {
  for (const VoidedClaim& voided : call.voided_claims) {
    const std::optional<std::size_t> contact = friend_of_token(app, voided.token);
    if (!contact) continue;
    conversation::Conversation* conversation = conversation_for_contact(app, *contact);
    if (conversation == nullptr) continue;
    std::vector<std::int64_t> times;
    for (const conversation::MessageRow& row : conversation->rows) {
      // The bound is inclusive: with a claim at 100, unnotified incoming rows at 100 and 120 are
      // collected and one at 90 is not.
      if (!row.is_outgoing && !row.notified && !row.control && row.timestamp >= voided.osc) {
        times.push_back(row.timestamp);
      }
    }
    if (times.empty()) continue;
    logging::info("NOTIFY: claim dropped with {} suppressed row(s) in the crossing window \u2014 sweeping",
                  {LogValue::of_unsigned(times.size())});
    // The pointer difference is a valid index only because the conversation lives inside
    // app.conversations.
    const auto index = static_cast<std::size_t>(conversation - app.conversations.data());
    notify_row_batch(app, *contact, index, times);
    persist_conversation_rows(app, *contact, {}, {});
  }
}

void reannounce_to_siblings(AppState& app, StatusCall& call) {
  if (!call.sibling_came_online) return;
  const std::optional<DrainKey> own = ball_device_key(app);
  if (!own) return;
  const AttentionBall& ball = app.attention;
  if (ball.holder && ball.holder->device_key == *own) {
    if (auto frame = sync::build_attn_frame(app, static_cast<std::uint64_t>(ball.holder->osc), ball.token)) {
      sync::broadcast_to_siblings(app, *frame);
    }
  }
  // Only a claim cleared by this very device is repeated; one held for another device is left for
  // that device to announce.
  if (app.held_focus_claim && app.held_focus_claim->clearer == *own) {
    if (auto frame = sync::build_focus_frame(app, app.held_focus_claim->token, app.held_focus_claim->osc, true)) {
      sync::broadcast_to_siblings(app, *frame);
    }
  }
}

}  // namespace qorvat::app
