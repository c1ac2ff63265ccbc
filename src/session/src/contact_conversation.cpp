#include "qorvat/session/contact_conversation.hpp"

#include <algorithm>

namespace qorvat::session {

conversation::Conversation contact_conversation(const types::Contact& contact, const types::Id32& own_party_id) {
  conversation::Conversation c;
  if (contact.sibling_conversation_id) {
    c.token = *contact.sibling_conversation_id;
    c.keyed_by_token = true;
    return c;
  }
  c.participants = {contact.identity_key, own_party_id};
  std::sort(c.participants.begin(), c.participants.end());
  c.participants.erase(std::unique(c.participants.begin(), c.participants.end()), c.participants.end());
  c.token = types::compute_friendship_id(c.participants);
  return c;
}

}  // namespace qorvat::session
