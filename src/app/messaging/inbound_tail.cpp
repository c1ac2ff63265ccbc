// The follow-ups of a landed chat frame, in their order: hand-overs to the era,
// group and call code, the chains snapshot with its gated acknowledgement, the
// rows and the conversation state, the probe, fork escalation, the replay of
// buffered frames, pigeons and the bridge refusal.

#include <utility>

#include "logging/log.hpp"
#include "primitives/random.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/chain_probe.hpp"
#include "qorvat/app/messaging/chains_gate.hpp"
#include "qorvat/app/messaging/inbound_outcome.hpp"
#include "qorvat/app/groups/era_mint.hpp"
#include "qorvat/app/groups/frame_handling.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/storage/friendship_progress.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;

constexpr auto kSiblingResetGuard = std::chrono::seconds(30);
constexpr auto kRekeyGuard = std::chrono::seconds(60);

void handed_nowhere(std::string_view what) {
  logging::log_record(logging::Level::debug, "CHAT: {} recorded; nothing here acts on it yet",
                      {LogValue::of_text(std::string(what))});
}

// Whether the contact's last fork action is older than `guard` (or absent);
// when so, it is stamped now.
bool fork_action_due(AppState& app, types::Contact& c, std::chrono::seconds guard) {
  const auto now = app.clock().monotonic_now();
  if (c.inbound.last_fork_action && now - *c.inbound.last_fork_action < guard) return false;
  c.inbound.last_fork_action = now;
  return true;
}

void persist_snapshot(AppState& app, InboundOutcome& out) {
  if (!out.snapshot) return;
  std::vector<qorvat::app::GatedSignal> gated;
  if (app.network_requests && out.ack) {
    gated.emplace_back(qorvat::app::Gated<network::status::AckSendRequest>{std::move(*out.ack), app.network_requests->ack});
  }
  persist_chains(app, std::move(*out.snapshot), std::move(gated));
}

void persist_landed_rows(AppState& app, const InboundOutcome& out) {
  if (!out.accepted || (!out.group && !out.contact)) return;
  if (out.group) {
    handed_nowhere("group rows to store");
  } else if (!out.probe) {
    std::span<const conversation::MessageRow> rows;
    if (out.announce) rows = std::span<const conversation::MessageRow>(&*out.announce, 1);
    persist_conversation_rows(app, *out.contact, rows);
  }
  if (out.unread_changed && out.conversation) persist_conv_state(app, *out.conversation);
  if (out.announce) {
    if (out.group) {
      handed_nowhere("group row for our siblings");
    } else {
      push_fleet_history_for_contact(app, *out.contact, std::span<const conversation::MessageRow>(&*out.announce, 1),
                                     true);
    }
  }
}

void rekey_friend(AppState& app, std::size_t index) {
  types::Contact& c = app.contacts[index];
  if (!fork_action_due(app, c, kRekeyGuard)) return;
  logging::info(
      "CHAIN-REKEY: {} \u2014 forked woven chain; running a fresh ceremony while the current chain keeps carrying "
      "traffic (nothing is destroyed until the new era completes)",
      {hex4(c.identity_hash)});
  types::reset_ceremony_state(c);
  c.inbound.garbage_streak = 0;
  c.chain_woven = false;
  c.weave_probe.receive_proven = false;
  c.weave_probe.probe_sent = false;
  c.weave_probe.heard = false;
  c.weave_probe.heard_ceremony.reset();
  c.round.id_mismatch_count = 0;
  c.round.offerless_ping_cycles = 0;
  if (const zemk::DeviceSigner* keys = app.services->device_keys()) {
    c.ceremony_owner = keys->ed25519_public_key();
    c.owner_woven = false;
    c.roster_updated = network::process_time_base().now_ticks();
  }
  (void)app::era::save_contact_now(app, c);
}

void refuse_bridge_command(AppState& app, std::size_t contact) {
  logging::info("BRIDGE: typed command received but this platform can't host a shell \u2014 refusing loudly");
  const std::int64_t stamp = message_stamp();
  conversation::MessageRow row;
  row.content = "(no shell on this device \u2014 this platform can't host the bridge yet)";
  row.timestamp = stamp;
  row.is_outgoing = true;
  row.notified = true;
  // Stored first, as every typed row is: a refused send leaves it held.
  if (conversation::Conversation* c = materialize_conversation(app, contact)) {
    c->rows.push_back(row);
    persist_conversation_rows(app, contact, std::span<const conversation::MessageRow>(&row, 1));
  }
  (void)send_chat_message(app, contact, chat_message_of(row));
}

void hand_molecule_frame(AppState& app, const InboundOutcome& out) {
  if (!out.group_control || !out.conversation || !out.package || !out.package->group) return;
  const std::optional<conversation::MoleculeFrameKind> kind = conversation::molecule_frame_kind(*out.group_control);
  if (!kind) return;
  // A member known only by its fleet is no contact: the handling takes an index past the contacts.
  on_molecule_frame(app, MoleculeFrameIn{.contact = out.contact.value_or(app.contacts.size()),
                                         .conversation = *out.conversation,
                                         .kind = *kind,
                                         .frame = &*out.package->group,
                                         .era_keys = out.package->era_keys ? &*out.package->era_keys : nullptr,
                                         .row_time = out.group_row_time,
                                         .signer = out.signer});
}

}  // namespace

void run_inbound_tail(AppState& app, InboundOutcome& out) {
  if (out.era_row) {
    if (app.inbound.era_row && out.contact) {
      app.inbound.era_row(app, *out.contact, *out.era_row, *out.package);
    } else {
      handed_nowhere("era row");
    }
  }
  if (out.cadence) {
    if (out.group) {
      on_group_cadence(app, out.friendship_id);
    } else if (app.inbound.era_cadence) {
      app.inbound.era_cadence(app, *out.contact);
    } else {
      handed_nowhere("era cadence");
    }
  }
  persist_snapshot(app, out);
  persist_landed_rows(app, out);
  // After the snapshot: the frame may move the group's own chains on.
  hand_molecule_frame(app, out);
  if (out.probe && out.contact) {
    on_chain_probe(app, *out.contact);
    if (app.messaging.flush_held) app.messaging.flush_held(app, *out.contact);
  }
  if (out.sibling_reset && out.contact && fork_action_due(app, app.contacts[*out.contact], kSiblingResetGuard)) {
    types::Id32 nonce{};
    primitives::random_bytes(nonce);
    if (app.inbound.chain_reset) {
      app.inbound.chain_reset(app, *out.contact, nonce);
    } else {
      handed_nowhere("sibling chain reset");
    }
  }
  if (out.friend_rekey && out.contact) rekey_friend(app, *out.contact);
  if (out.progress) storage::friendship_progress_rows(app.friendships, app.conversations, *app.friendship_progress);
  for (network::status::ChatMessage& m : out.replay) app.carried_updates.emplace_back(std::move(m));
  if (out.pigeon && out.contact && app.contacts[*out.contact].pubkey) {
    if (app.inbound.pigeon) {
      app.inbound.pigeon(app, *out.contact, *out.pigeon);
    } else {
      handed_nowhere("pigeon announcement");
    }
  }
  if (out.bridge_command && out.contact) refuse_bridge_command(app, *out.contact);
}

}  // namespace qorvat::app
