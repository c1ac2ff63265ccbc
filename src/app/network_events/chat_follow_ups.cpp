/*
 * Carries out the work that handling a status call has left behind in its lists: conversations and
 * chains to store, rows to send again, and contacts to answer after an acknowledgement. Each
 * function walks one list of the StatusCall and looks its ids or indexes up afresh in the app
 * state, passing over those no longer found. Storing chains goes through persist_chains without
 * transmissions; new sends come from flush_held and send_chat_message.
 */
#include "qorvat/app/network_events/chat_follow_ups.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/chain_probe.hpp"
#include "qorvat/app/messaging/chains_gate.hpp"
#include "qorvat/app/messaging/inbound_outcome.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using types::Id32;

// The send path holds new messages once 4 are in flight; a re-serve leaves the last slot.
constexpr std::size_t kReserveWindow = 3;

void persist_chains_of(AppState& app, const Id32& chains_id) {
  if (const types::FriendshipChains* chains = chains_of_friendship(app, chains_id)) {
    persist_chains(app, *chains, {});
  }
}

// Counts the serves against the device's last testimony, when the presence stage keeps one.
void spend_reserve_testimony(AppState& app, const Id32& chains_id, const Id32& device, std::uint32_t serves) {
  const auto entry = app.reserve_testimony.find(ChainsDevice{chains_id, device});
  if (entry == app.reserve_testimony.end()) return;
  // The sum is formed in 32 bits and capped before the cast to one byte: 250 plus 10 stays at 255
  // instead of wrapping round to 4.
  entry->second.serve_count = static_cast<std::uint8_t>(std::min<std::uint32_t>(entry->second.serve_count + serves, 255));
}

}  // namespace

void persist_acked_rows(AppState& app, StatusCall& call) {
  std::vector<Id32>& ids = call.ack_rows_changed;
  // Removes neighbouring repeats only, as the list is not sorted: A, A, B, A becomes A, B, A, and
  // A is stored twice.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (const Id32& id : ids) {
    // These ids are contact identity keys, unlike the chains ids in the other lists.
    const auto contact = std::ranges::find(app.contacts, id, &types::Contact::identity_key);
    if (contact == app.contacts.end()) continue;
    persist_conversation_rows(app, static_cast<std::size_t>(contact - app.contacts.begin()), {});
  }
}

void persist_cut_over_chains(AppState& app, StatusCall& call) {
  for (const Id32& id : call.era_cut_over_chains) {
    // A group's fresh era wants its bundle, and our rows the cut-over dropped go out again under it.
    if (const types::FriendshipChains* chains = chains_of_friendship(app, id); chains != nullptr && chains->group) {
      save_molecule_state(app, id);
      // Group chains are saved through save_molecule_state, so they skip both the plain store and
      // the flush of held rows below.
      continue;
    }
    // The new era's chains are handed to the store before held messages are sent on them.
    persist_chains_of(app, id);
    if (const auto contact = contact_of_friendship(app.contacts, id)) flush_held(app, *contact);
  }
}

void reserve_rows(AppState& app, StatusCall& call) {
  for (const ReserveBatch& batch : call.reserve_batches) {
    std::uint32_t served = 0;
    for (const ReserveRow& row : batch.rows) {
      // Looked up again for each row, because the send before it may have changed the chains. Two
      // pending rows still let one through, three end this batch; the next batch is judged by its
      // own chains.
      if (const types::FriendshipChains* chains = chains_of_friendship(app, batch.chains_id);
          chains != nullptr && chains->pending_rows.size() >= kReserveWindow) {
        logging::info("CHAT: re-serve stops at {} in flight \u2014 leaving the last window slot for a live send",
                      {LogValue::of_unsigned(chains->pending_rows.size())});
        break;
      }
      // The row goes out under its original time and reference, so it is the same message again
      // and not a new one.
      const ChatMessage message{.body = row.text,
                                .timestamp = static_cast<std::int64_t>(row.orven_time),
                                .ref_kind = row.reference_kind,
                                .ref_ts = static_cast<std::int64_t>(row.reference_time)};
      if (batch.contact_index >= app.contacts.size()) continue;
      if (send_chat_message(app, static_cast<std::size_t>(batch.contact_index), message)) {
        ++served;
        // Only rows that send_chat_message accepted are remembered, by chains and original time.
        app.reserved_rows.insert(ReservedRow{batch.chains_id, message.timestamp});
      }
    }
    // A batch that sent nothing still counts as one serve, so fruitless attempts use up the
    // device's testimony too.
    spend_reserve_testimony(app, batch.chains_id, batch.device_key, std::max<std::uint32_t>(served, 1));
    if (served > 0 && batch.contact_index < app.contacts.size()) {
      logging::info("CHAT: re-served {} row(s) to {} from the durable store",
                    {LogValue::of_unsigned(served),
                     hex4(app.contacts[static_cast<std::size_t>(batch.contact_index)].identity_hash)});
    }
  }
}

void answer_acked_contacts(AppState& app, StatusCall& call) {
  for (const std::uint64_t index : call.acked_contacts) {
    if (index >= app.contacts.size()) continue;
    on_chain_probe(app, static_cast<std::size_t>(index));
    // The index is checked a second time since on_chain_probe gets the whole app state and may
    // change the contact list.
    if (index < app.contacts.size()) flush_held(app, static_cast<std::size_t>(index));
  }
}

void persist_acked_chains(AppState& app, StatusCall& call) {
  for (const Id32& id : call.acked_chains) persist_chains_of(app, id);
}

}  // namespace qorvat::app
