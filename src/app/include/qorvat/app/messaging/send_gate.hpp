#pragma once
// The send gate: every outgoing row of a friendship or sibling conversation
// passes here. It refuses (logs "CHAT: cannot send — {reason}", changes
// nothing) a contact that cannot be sent to at all, else builds the one route
// to the contact and hands the row to the send pipeline. A refused or deferred
// row stays in its conversation as a held row until a flush sends it.

#include <cstddef>
#include <optional>
#include <string_view>

#include "qorvat/conversation/message_row.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/network_events/braid_commit.hpp"

namespace qorvat::app {

struct AppState;

// The one route to the contact's device: its device keys to relay to and its
// best addresses (0.0.0.0:0 without one); none without a device key, or
// without both an address and a device to relay to.
std::optional<BraidRoute> contact_route(const types::Contact& contact);

// Why the gate would refuse the contact now (the reason its log line gives),
// or none when the friendship can carry a row.
std::optional<std::string_view> send_refusal(AppState& app, std::size_t contact);

// The checks of send_chat_message (the messaging seams' send): true once the
// row is encrypting or already in flight.
bool send_through_gate(AppState& app, std::size_t contact, const ChatMessage& message);

// An outgoing row not yet delivered, with something to send (content, a
// reference, a file or a control) and no control other than a probe, delete
// marker or call signal (control kinds 1 to 3).
bool is_held_row(const conversation::MessageRow& row);

// Sends again every held row of the contact's conversation, from a copy taken
// first; logs how many of them the gate took.
void flush_held_messages(AppState& app, std::size_t contact);

}  // namespace qorvat::app
