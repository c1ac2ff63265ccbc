#pragma once
// A contact's one-to-one conversation record and its token.

#include "qorvat/conversation/conversation.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::session {

// With a stored conversation token: that token, no participants, keyed by the
// token. Otherwise the contact's party key and `own_party_id`, ascending (once
// when they are equal), under the token compute_friendship_id of that list.
// No rows.
conversation::Conversation contact_conversation(const types::Contact& contact, const types::Id32& own_party_id);
// The token of that record alone, made without the record.
types::Id32 contact_conversation_token(const types::Contact& contact, const types::Id32& own_party_id);

}  // namespace qorvat::session
