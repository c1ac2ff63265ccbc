// The message acknowledgement arm: a friend's device says it stored one of
// our messages; its pending slot (and every older one) is freed and our row
// marked delivered. A group's acknowledgement is queued for the deferred stage.

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/clutch_secrets_wipe.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/acks.hpp"
#include "qorvat/app/messaging/inbound_outcome.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using network::status::MessageAck;
using types::Id32;

constexpr std::string_view kAckShadowSeamLine =
    "CHAT: SHADOW SEAM \u2014 chains derive conversation {} but the contact derives {} (ACK path); landing in the "
    "contact's";

// The ceremony's secrets have done their work once the friend reads our frames.
void end_ceremony_material(AppState& app, types::Contact& c) {
  types::CeremonyRound& r = c.round;
  // The keypairs double as the once-only mark: the reset below removes them, so later
  // acknowledgements return here. A round whose state is not Complete keeps its material even
  // after a verified acknowledgement.
  if (!r.keypairs || c.clutch_state != types::ClutchState::Complete) return;
  logging::info("CLUTCH: First ACK from {} - zeroizing ephemeral keypairs", {hex4(c.identity_key)});
  // Overwritten first, because reset alone could release the memory with the key bytes still in
  // it.
  types::zeroize_clutch_keypairs(*r.keypairs);
  r.keypairs.reset();
  // Either side's secrets may be absent; those present are wiped in place before clear destroys
  // the slots that own them.
  for (types::ClutchSlot& slot : r.slots) {
    if (slot.decap_secrets) types::wipe_clutch_secrets(*slot.decap_secrets);
    if (slot.encap_secrets) types::wipe_clutch_secrets(*slot.encap_secrets);
  }
  r.slots.clear();
  r.queued_kem_response.reset();
  post_round_forget(app, c.identity_key);
}

// Step of a verified acknowledgement: an era that waited for it cuts over.
void cut_over_on_response(AppState& app, StatusCall& call, const Id32& chains_id, types::FriendshipChains& chains,
                          std::int64_t time) {
  // Only the acknowledgement of the message stamped resp_osc cuts the era over. With resp_osc at
  // 500, one for 400 returns here and the pending era stays.
  if (!chains.pending || chains.pending->resp_osc != time) return;
  // Counted before rotate_era, which changes the chains, so that the log line reports the rows
  // waiting at the moment of the cut.
  const std::size_t pendings = chains.pending_rows.size();
  const auto cut = types::rotate_era(chains, network::process_time_base(), app.clock());
  if (!cut) return;
  logging::info(
      "ERA: cut over {} \u2192 {} (era#{}) on the Resp's ACK \u2014 {} pending(s) re-serve on the fresh lane; old era "
      "retired for the straggler window",
      {LogValue::of_text(era_tag_text(cut->retired_tag)), LogValue::of_text(era_tag_text(cut->current_tag)),
       LogValue::of_unsigned(chains.era_index), LogValue::of_unsigned(pendings)});
  call.era_cut_over_chains.push_back(chains_id);
}

}  // namespace

// For a friendship, narrows the token down to one chains record, its other participant, that
// contact and a landing conversation, and drops the acknowledgement at the first that is not
// found. The signer must pass device_is_participant before the chains or rows are touched.
void on_message_ack(AppState& app, StatusCall& call, const MessageAck& m) {
  const std::int64_t time = static_cast<std::int64_t>(m.time);
  // Groups are matched ahead of the seed check, so their acknowledgements are queued even while
  // there is no identity seed. The signer travels with the entry, as it is not looked up here.
  for (const auto& [id, chains] : app.friendships) {
    if (chains.group && chains.token == m.tok) {
      call.group_acks.push_back(GroupAck{id, m.signer, time});
      return;
    }
  }
  if (!app.identity.user_identity_seed) {
    logging::info("CHAT: No user_identity_seed - cannot process ACK");
    return;
  }
  const OwnIds own = own_ids(app);
  const std::optional<std::size_t> at = chains_record_for_token(app.friendships, m.tok);
  if (!at) {
    logging::info("CHAT: No friendship found for ACK conversation_token {}...", {hex8(m.tok)});
    return;
  }
  const std::size_t record = *at;
  const auto& parts = app.friendships[record].second.participants;
  const std::optional<Id32> ours = own_participant(own, parts);
  if (!ours) {
    logging::info("CHAT: we are not a participant in these chains (ACK)");
    return;
  }
  const std::optional<Id32> sender = other_participant(parts, *ours);
  if (!sender) {
    logging::info("CHAT: Could not determine ACK sender");
    return;
  }
  const std::optional<NamedContact> named = contact_name_by_identity(app.contacts, *sender);
  if (!named) {
    logging::info("CHAT: Contact not found for ACK from handle_hash {}...", {hex8(*sender)});
    return;
  }
  const std::size_t index = named->index;
  logging::info("CHAT: ACK received from {} for orven_time {} (hash: {}...)",
                {hex4(*sender), LogValue::of_signed(time), hex8(m.hash)});
  // Only a device of this conversation may say the friend has our message.
  if (!device_is_participant(app, app.contacts[index], m.signer)) {
    logging::info("CHAT: ACK for {} signed by {}\u2026 \u2014 not a device of this conversation; dropped",
                  {hex4(*sender), hex8(m.signer)});
    return;
  }
  const bool sibling = app.contacts[index].sibling;
  // own_ids fills sibling_party only when the device keys are there; without it a sibling's
  // acknowledgement is dropped.
  if (sibling && !own.sibling_party) return;
  const std::optional<std::size_t> conv =
      landing_conversation(app, app.friendships[record].second, index, kAckShadowSeamLine);
  if (!conv) return;

  // Reached by position only now: landing_conversation was given the whole app, so a reference
  // taken earlier would depend on that call leaving the list in place.
  auto& [chains_id, chains] = app.friendships[record];
  const bool verified = apply_message_ack(chains, time, m.hash);
  types::Contact& contact = app.contacts[index];
  if (verified) {
    logging::info("CHAT: Chain advanced for {} (ACK verified)", {hex4(*sender)});
    cut_over_on_response(app, call, chains_id, chains, time);
    contact.weave_probe.receive_proven = true;
    contact.round.proof_resends_left = 0;
    end_ceremony_material(app, contact);
  }
  std::vector<conversation::MessageRow>& rows = app.conversations[*conv].rows;
  if (!verified) {
    // Looked up before the row below is marked: afterwards an acknowledgement could find the row
    // it had just marked and be logged as an echo.
    const bool echoed = std::ranges::any_of(rows, [time](const conversation::MessageRow& r) {
      return r.is_outgoing && r.delivered && r.timestamp == time;
    });
    if (echoed) {
      logging::log_record(logging::Level::debug,
                          "CHAT: Duplicate ACK from {} (orven_time {}) \u2014 already delivered, dual-path echo",
                          {hex4(*sender), LogValue::of_signed(time)});
    } else {
      logging::info("CHAT: ACK verification failed for {} (no matching pending message)", {hex4(*sender)});
    }
  }
  // Runs whether or not the hash verified, since the other side's answer_duplicate may send a
  // content hash in place of a stored one. Searched from the end, so of two undelivered rows with
  // one stamp the later is taken. Delivered rows are passed over, so a repeat for a single row
  // raises no change.
  const auto row = std::find_if(rows.rbegin(), rows.rend(), [time](const conversation::MessageRow& r) {
    return r.is_outgoing && !r.delivered && r.timestamp == time;
  });
  if (row != rows.rend()) {
    row->delivered = true;
    call.ack_rows_changed.push_back(*sender);
    call.changed = true;
    // Copied so that the span does not point into the rows while the push works on the whole app.
    const conversation::MessageRow copy = *row;
    push_fleet_history_for_contact(app, index, std::span(&copy, 1), true);
  }
  if (verified) {
    call.acked_contacts.push_back(index);
    call.acked_chains.push_back(chains_id);
  }
}

}  // namespace qorvat::app
