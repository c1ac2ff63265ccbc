#include "qorvat/session/contact_conversation.hpp"

namespace qorvat::session {

conversation::Conversation contact_conversation(const types::Contact& contact, const types::Id32& own_party_id) {
  if (contact.sibling_conversation_id) return conversation::Conversation::with_token(*contact.sibling_conversation_id, {});
  const types::Id32 ids[] = {contact.identity_key, own_party_id};
  return conversation::Conversation::from_participants(ids);
}

}  // namespace qorvat::session
