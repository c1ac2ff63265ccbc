/*
 * Checks whether a contact can be sent to, builds the route and passes the message to
 * send_message_now. send_refusal gives the first reason against sending, and send_through_gate
 * relies on its checks when it dereferences the friendship, route and token. Messages that could
 * not go out remain as undelivered rows, and flush_held_messages offers them to the send hook
 * again.
 */
#include "qorvat/app/messaging/send_gate.hpp"

#include <string_view>
#include <vector>

#include "logging/log.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/messaging/send_pipeline.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/contact_reach.hpp"

namespace qorvat::app {
namespace {

using conversation::kBridgeOutputRef;

bool refuse_send(std::string_view reason) {
  logging::info("CHAT: cannot send \u2014 {}", {logging::LogValue::of_text(std::string(reason))});
  return false;
}

// For a friend, chains with a lane_root are enough, even if clutch_state is not Complete. A
// sibling needs Complete. friendship_id must be set, which send_refusal tests first.
bool ceremony_done(AppState& app, const types::Contact& contact) {
  if (!contact.sibling) {
    const types::FriendshipChains* chains = chains_of_friendship(app, *contact.friendship_id);
    if (chains != nullptr && chains->lane_root) return true;
  }
  return contact.clutch_state == types::ClutchState::Complete;
}

}  // namespace

std::optional<BraidRoute> contact_route(const types::Contact& contact) {
  if (!contact.pubkey) return std::nullopt;
  std::vector<network::status::Key32> device_keys = sync::contact_device_keys(contact);
  const std::optional<sync::BestAddrs> addrs = sync::contact_best_addrs(contact);
  // One of the two is enough: an address, or device keys to use as relay keys.
  if (!addrs && device_keys.empty()) return std::nullopt;
  BraidRoute route;
  route.relay_keys = std::move(device_keys);
  route.addr = addrs ? addrs->primary : network::SocketAddr::v4({0, 0, 0, 0}, 0);
  if (addrs) route.alt = addrs->alternate;
  route.recipient_key = *contact.pubkey;
  return route;
}

// The order matters: ceremony_done dereferences friendship_id, and the pubkey is tested before the
// route so that a missing route can be reported as a missing address.
std::optional<std::string_view> send_refusal(AppState& app, std::size_t index) {
  if (index >= app.contacts.size()) return "contact index out of range";
  const types::Contact& contact = app.contacts[index];
  if (!contact.friendship_id) return "no friendship chain";
  if (!ceremony_done(app, contact)) return "CLUTCH not complete";
  if (!types::party_id(app.identity, contact.sibling)) return "no party id (no session, or a sibling without a fleet pid)";
  if (!contact.pubkey) return "no device key for contact";
  if (!contact_route(contact)) return "no known address for contact";
  return std::nullopt;
}

bool send_through_gate(AppState& app, std::size_t index, const ChatMessage& message) {
  if (const std::optional<std::string_view> why = send_refusal(app, index)) return refuse_send(*why);
  const types::Contact& contact = app.contacts[index];
  std::vector<BraidRoute> routes;
  // These dereferences hold because send_refusal has just found a friendship, a route and a party
  // id for the same contact.
  routes.push_back(std::move(*contact_route(contact)));
  const types::Id32 friendship = *contact.friendship_id;
  const types::Id32 token = *contact_token(app, contact);
  return send_message_now(app, friendship, token, std::move(routes), contact.sibling, message);
}

bool is_held_row(const conversation::MessageRow& row) {
  if (!row.is_outgoing || row.delivered) return false;
  // An empty plain row has nothing to send. A delete marker is also without text, but its control
  // value keeps it in.
  if (row.content.empty() && row.ref_kind == 0 && !row.file && !row.control) return false;
  // Control kinds (tag + 1) 4 and 5, era steps and group control, are never sent again.
  return !row.control || row.control->tag <= 2;
}

void flush_held_messages(AppState& app, std::size_t contact) {
  const conversation::Conversation* conv = conversation_for_contact(app, contact);
  if (conv == nullptr || conv->rows.empty()) return;
  struct Held {
    ChatMessage message;
    bool bridge_output = false;
    std::uint64_t seq = 0;
    std::optional<std::uint64_t> exit;
  };
  // The messages are copied out before the first send, so the loop does not walk conv->rows while
  // the send hook runs.
  std::vector<Held> held;
  for (const conversation::MessageRow& row : conv->rows) {
    if (!is_held_row(row)) continue;
    held.push_back({chat_message_of(row), row.ref_kind == kBridgeOutputRef, row.stream_seq, row.stream_end});
  }
  if (held.empty()) return;
  std::size_t flushed = 0;
  for (Held& h : held) {
    // chat_message_of leaves out the stream fields, so they are put back here. A sequence of 0
    // counts as not set, and the exit value is passed on just when the row has a stream_end.
    if (h.bridge_output) {
      conversation::ShellBlock shell;
      if (h.seq != 0) shell.seq = h.seq;
      if (h.exit) shell.exit = static_cast<std::int64_t>(*h.exit);
      shell.delta = true;
      h.message.shell = std::move(shell);
    }
    // A failed send does not stop the others. Its row is not changed here, so a later flush can
    // pick it up again.
    if (send_chat_message(app, contact, h.message)) ++flushed;
  }
  logging::info("CHAT: chain ready \u2014 flushed {}/{} held message(s)",
                {logging::LogValue::of_unsigned(flushed), logging::LogValue::of_unsigned(held.size())});
}

}  // namespace qorvat::app
