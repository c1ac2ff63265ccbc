/*
 * Commits messages whose encryption ran off-thread, as a compare and swap on the sending lane.
 * drain_braid_tx feeds each finished result to commit_braid_send, which checks that the lane still
 * stands at the key the job started from, advances it, adds a pending row and hands a snapshot to
 * the chains writer along with the transmissions. If the lane moved meanwhile, the ciphertext is
 * dropped and the message has to be encrypted again. drain_braid_rx is the receiving side and
 * passes decrypted results to the chat_frame hook.
 */
#include "qorvat/app/network_events/braid_commit.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/chains_gate.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/app_state.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using network::status::ChatSendRequest;

std::string short_hex(base::ByteView bytes) { return base::to_hex(bytes.first(4)); }

// The compare: the lane is ours and stands where the job found it. Logs the
// single-writer refusal.
bool lane_unmoved(const types::FriendshipChains& chains, const types::Id32& lane, const types::Key32& expected) {
  // our_label is optional, and an empty one differs from every lane, so chains without a label of
  // their own are refused here too.
  if (chains.our_label != lane) {
    logging::info("LANE VIOLATION: send-commit on non-minted lane {} (ours: {}) \u2014 refused, single-writer rule",
                  {LogValue::of_text(short_hex(lane)),
                   LogValue::of_text(chains.our_label ? short_hex(*chains.our_label) : std::string("none"))});
    return false;
  }
  const auto head = types::newest_key_of(chains, lane);
  // A lane without a newest key counts as moved.
  return head && *head == expected;
}

// The swap: the lane one key on, the message pending, the sent marker moved.
void swap_lane(AppState& app, types::FriendshipChains& chains, const crypto::ChainEncryptResult& result,
               const BraidSendContext& context) {
  // These views borrow the bytes held in context, which has to outlive the advance_lane call.
  std::vector<base::ByteView> inputs(context.inputs.begin(), context.inputs.end());
  types::advance_lane(chains, result.lane_id, qxd::OrvenTime::e6(result.orven_time), inputs, context.plaintext,
                      app.clock());
  const auto at = std::find(chains.lane_labels.begin(), chains.lane_labels.end(), result.lane_id);
  const auto lane = static_cast<std::size_t>(at - chains.lane_labels.begin());
  // last_ident is indexed like lane_labels but may be shorter: for a lane at index 2 with one
  // entry present it grows to 3, leaving default entries between.
  if (chains.last_ident.size() <= lane) chains.last_ident.resize(lane + 1);
  chains.last_ident[lane] = context.plaintext;

  types::PendingRow row;
  row.orven_time = result.orven_time;
  row.ident = context.plaintext;
  row.plaintext_hash = result.plaintext_hash;
  row.prev_msg_hp = result.prev_msg_hp;
  row.msg_hp = result.msg_hp;
  row.ciphertext = *result.ciphertext;
  // Counted from the message's own time, not from the moment of this commit, so time spent
  // encrypting is part of the wait.
  row.next_attempt = result.orven_time + kFirstRetransmitTicks;
  // Read after advance_lane, so it holds whatever count the advance left.
  row.committed_change = chains.change_counter;
  if (chains.group) {
    // Routes marked unreached are listed as targets as well, although persist_with_transmissions
    // sends nothing to them.
    for (const BraidRoute& route : context.routes) {
      if (route.device_key) row.targets.push_back(*route.device_key);
    }
    // std::unique drops only neighbours, hence the sort first: routes to B, A, B become A, B, B
    // and then A, B.
    std::sort(row.targets.begin(), row.targets.end());
    row.targets.erase(std::unique(row.targets.begin(), row.targets.end()), row.targets.end());
  }
  chains.pending_rows.push_back(std::move(row));
  chains.last_sent_hash = result.msg_hp;
}

// Hands the stored-to-be snapshot to the chains writer with one transmission per route.
void persist_with_transmissions(AppState& app, const types::FriendshipChains& chains,
                                const crypto::ChainEncryptResult& result, const BraidSendContext& context) {
  // The writer gets its own copy, while the chains in memory stay with the app.
  types::FriendshipChains snapshot = chains;
  if (!app.network_requests) {
    // Without a network side the advanced lane and its pending row are still stored, only with no
    // transmissions attached.
    persist_chains(app, std::move(snapshot), {});
    return;
  }
  std::vector<qorvat::app::GatedSignal> gated;
  gated.reserve(context.routes.size());
  for (const BraidRoute& route : context.routes) {
    if (route.unreached) continue;
    ChatSendRequest request{*result.ciphertext, route.relay_keys, result.era_tag, route.addr, route.alt,
                            route.recipient_key, context.token, result.lane_id, result.prev_msg_hp,
                            static_cast<std::uint64_t>(result.orven_time)};
    gated.emplace_back(qorvat::app::Gated<ChatSendRequest>{std::move(request), app.network_requests->chat});
  }
  // Counted before the move below empties the vector; the log line still needs the number.
  const std::size_t sends = gated.size();
  persist_chains(app, std::move(snapshot), std::move(gated));
  logging::info("CHAT: message ({} chars) committed \u2014 transmit to {} route(s) rides the durable chains write",
                {LogValue::of_unsigned(context.chars), LogValue::of_unsigned(sends)});
}

}  // namespace

void commit_braid_send(AppState& app, crypto::ChainEncryptResult result) {
  // The pointer leads into result, which this function owns by value, so it holds until the
  // return.
  const BraidSendContext* context = result.send_context.get<BraidSendContext>();
  if (context == nullptr) return;
  // Erased ahead of every outcome below, so neither a failed nor a voided job leaves the
  // friendship marked as in flight.
  app.braid_in_flight.erase(context->friendship_id);
  const std::optional<std::size_t> contact = contact_of_friendship(app.contacts, context->friendship_id);
  if (!result.ciphertext) {
    logging::info("CHAT: braid encrypt failed off-thread (lane vanished mid-flight) \u2014 row stays held for the sweep");
    return;
  }
  types::FriendshipChains* chains = chains_of_friendship(app, context->friendship_id);
  if (chains != nullptr && lane_unmoved(*chains, result.lane_id, context->expected_head)) {
    swap_lane(app, *chains, result, *context);
    // The swap has already moved the lane on, so the key this message was encrypted from is taken
    // from expected_head and not from the chains.
    if (context->control) capture_offer_lane_key(app, contact, *context->control, result.orven_time, context->expected_head);
    // Has to follow swap_lane: the snapshot taken inside must hold the advanced lane and the new
    // pending row, or the stored state would fall behind what is transmitted.
    persist_with_transmissions(app, *chains, result, *context);
  } else {
    logging::info(
        "CHAT: send commit CAS voided \u2014 the lane moved while encrypting (era adopt); the held-row sweep "
        "re-encrypts at the fresh position");
    // A group's Records row waits in no held row: it goes into the queue again.
    if (chains != nullptr && chains->group) {
      // Only the time and the plaintext are carried over; the ciphertext and hashes belong to the
      // voided position.
      types::PendingRow voided;
      voided.orven_time = result.orven_time;
      voided.ident = context->plaintext;
      requeue_dropped_records(app, context->friendship_id, std::span(&voided, 1));
    }
  }
  // Reached after a commit and after a voided swap alike, but not after a failed encryption, which
  // returns above.
  if (contact) flush_held(app, *contact);
}

void drain_braid_tx(AppState& app) {
  if (!app.worker_channels) return;
  while (auto result = app.worker_channels->chain_encryption.rx.try_recv()) commit_braid_send(app, std::move(*result));
}

bool drain_braid_rx(AppState& app) {
  if (!app.worker_channels) return false;
  // Tells the caller whether at least one result was taken, even when no chat_frame hook is set to
  // receive it.
  bool came = false;
  while (auto result = app.worker_channels->chain_decryption.rx.try_recv()) {
    came = true;
    if (app.messaging.chat_frame) app.messaging.chat_frame(app, std::move(*result));
  }
  return came;
}

}  // namespace qorvat::app
