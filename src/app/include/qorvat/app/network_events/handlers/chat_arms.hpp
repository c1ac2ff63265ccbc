#pragma once
// The pass's arms for chat frames and message acknowledgements, and the
// lookups they share. The chat arm is the gate between the wire and the braid
// worker: it settles the friendship, the sender, its signing device, the era
// and the frame's place on its lane before anything changes, answers
// duplicates, holds frames that came ahead of a gap, and posts the rest for
// decryption in arrival order. The acknowledgement arm frees our pending
// messages and marks our rows delivered only for an acknowledgement signed by
// a device of the conversation; group acknowledgements wait for the deferred
// stage.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "qorvat/network/status/status_update.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/app/network_events/drain_steps.hpp"

namespace qorvat::app {

struct AppState;

// The other participant of a two-party list that holds `ours`; none otherwise.
std::optional<types::Id32> other_participant(std::span<const types::Id32> participants, const types::Id32& ours);

// Our two ids a conversation's chains may list us by: the identity's public
// key, and the sibling party id of this device's key.
struct OwnIds {
  std::optional<types::Id32> key;
  std::optional<types::Id32> sibling_party;
};
OwnIds own_ids(AppState& app);
// The first of our ids that the participants list.
std::optional<types::Id32> own_participant(const OwnIds& own, std::span<const types::Id32> participants);
// The index of the first chains record whose token is `token`.
std::optional<std::size_t> chains_record_for_token(const types::FriendshipList& friendships, const types::Id32& token);

// The first contact whose identity key is `identity`, with the name it shows:
// its published name, else the pseudonym words of the identity.
struct NamedContact {
  std::size_t index = 0;
  std::string name;
};
std::optional<NamedContact> contact_name_by_identity(std::span<const types::Contact> contacts,
                                                     const types::Id32& identity);

// The first friend (not a sibling) holding `device` whose identity key is a
// participant of the chains record `chains_id` and, when `standing` is given,
// stands in it.
using StandingTest = std::function<bool(const types::Id32& party)>;
std::optional<std::size_t> friend_for_chains(std::span<const types::Contact> contacts, const types::Id32& device,
                                             const types::FriendshipList& friendships, const types::Id32& chains_id,
                                             const StandingTest& standing = {});

// An era tag as logs show it: eight hex digits, "none" without one.
std::string era_tag_text(std::optional<std::uint32_t> tag);

// The arms, as the pass calls them.
void on_chat_message(AppState& app, StatusCall& call, network::status::ChatMessage& update);
void on_message_ack(AppState& app, StatusCall& call, const network::status::MessageAck& update);

// Puts both arms in their places of the handler table.
void install_chat_arms(StatusHandlers& handlers);

}  // namespace qorvat::app
