/*
 * Derives the conversation of a contact in two ways that must agree: as a full record, or as the
 * token alone. Both look for a stored token first and otherwise use the pair of party keys.
 */
#include "qorvat/session/contact_conversation.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace qorvat::session {

conversation::Conversation contact_conversation(const types::Contact& contact, const types::Id32& own_party_id) {
  if (contact.sibling_conversation_id) return conversation::Conversation::with_token(*contact.sibling_conversation_id, {});
  const types::Id32 ids[] = {contact.identity_key, own_party_id};
  return conversation::Conversation::from_participants(ids);
}

types::Id32 contact_conversation_token(const types::Contact& contact, const types::Id32& own_party_id) {
  if (contact.sibling_conversation_id) return *contact.sibling_conversation_id;
  std::array<types::Id32, 2> ids{contact.identity_key, own_party_id};
  // Sorted so that both sides hash the same list: keys F0 and 01 give 01, F0 whoever asks. Equal
  // keys count once, as in the record.
  std::ranges::sort(ids);
  return types::compute_friendship_id(std::span<const types::Id32>(ids.data(), ids[0] == ids[1] ? 1 : 2));
}

}  // namespace qorvat::session
