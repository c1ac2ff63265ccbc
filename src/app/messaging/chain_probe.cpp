#include "qorvat/app/messaging/chain_probe.hpp"

#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"

namespace qorvat::app {
namespace {

// A full in-flight window holds the probe back.
constexpr std::size_t kProbeWindow = 4;

using logging::LogValue;

void mark_woven(AppState& app, std::size_t index) {
  types::Contact& c = app.contacts[index];
  c.chain_woven = true;
  c.round.completion_done_at = app.clock().monotonic_now();
  c.round.proof_resends_left = 0;
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (!c.sibling && !c.ceremony_owner && keys != nullptr) {
    c.ceremony_owner = keys->ed25519_public_key();
    c.roster_updated = network::process_time_base().now_ticks();
  }
  logging::info("CHAIN-PROBE: chain woven \u2014 end-to-end verified, ceremony rebroadcast cancelled");
  if (!c.sibling) {
    if (conversation::Conversation* conv = materialize_conversation(app, index)) {
      conv->history = conversation::HistoryState::armed();
      logging::info("HISTORY: recovery kicked off (head page next tick)");
    }
  }
  if (app.storage) {
    if (auto saved = app::era::save_contact_now(app, app.contacts[index]); !saved) {
      logging::info("CHAIN-PROBE: failed to persist woven contact: {}",
                    {LogValue::of_text(yelb::yelb_error_fmt(saved.error()))});
    }
  }
  if (!app.contacts[index].sibling) {
    app.contacts[index].roster_updated = network::process_time_base().now_ticks();
    sync::spawn_fleet_push(app);
  }
  if (app.messaging.flush_held) app.messaging.flush_held(app, index);
}

}  // namespace

ChatMessage chain_probe_message(std::int64_t stamp) {
  return ChatMessage{.timestamp = stamp, .control = conversation::ControlValue{.tag = 0}};
}

void send_chain_probe(AppState& app, std::size_t contact) {
  if (contact >= app.contacts.size()) return;
  const types::Contact& c = app.contacts[contact];
  if (c.clutch_state != types::ClutchState::Complete || !c.friendship_id || c.weave_probe.probe_sent) return;
  const types::FriendshipChains* chains = chains_of_friendship(app, *c.friendship_id);
  if (chains != nullptr && chains->pending_rows.size() >= kProbeWindow) return;
  const std::optional<types::Id32> own = types::party_id(app.identity, c.sibling);
  if (!own || types::remote_participant_count(c, *own) == 0) return;
  logging::info("CHAIN-PROBE: sending hidden chain-weave probe");
  const std::int64_t stamp = message_stamp();
  if (send_chat_message(app, contact, chain_probe_message(stamp)) && contact < app.contacts.size()) {
    app.contacts[contact].weave_probe.probe_sent = true;
  }
}


void on_chain_probe(AppState& app, std::size_t contact) {
  if (contact >= app.contacts.size()) return;
  types::Contact& c = app.contacts[contact];
  if (c.chain_woven || !c.weave_probe.heard) return;
  if (c.weave_probe.receive_proven) {
    mark_woven(app, contact);
    return;
  }
  if (!c.weave_probe.probe_sent || c.weave_probe.rearms == 0) return;
  c.weave_probe.rearms -= 1;
  c.weave_probe.probe_sent = false;
  logging::info("CHAIN-PROBE: their probe landed but ours was never acked \u2014 re-arming our probe ({} left)",
                {LogValue::of_unsigned(c.weave_probe.rearms)});
  send_chain_probe(app, contact);
}

}  // namespace qorvat::app
