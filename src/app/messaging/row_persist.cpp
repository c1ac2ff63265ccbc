/*
 * Decides whether a conversation's rows may be written, and makes them ready before handing them
 * to post_message_persist. A conversation that was never hydrated first gets its stored rows
 * loaded and merged under the ones in memory, because a write without them could shadow what is on
 * disk. One entry starts from a contact index and carries signals, the other starts from a token
 * and carries none. If the load fails, the conversation stays un-hydrated and post_message_persist
 * refuses the write.
 */
#include "qorvat/app/messaging/row_persist.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/conversation/row_merge.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;

std::string token_label(const conversation::Id32& token) { return base::to_hex(base::ByteView(token).first(4)); }

// Loads the stored rows into `fresh` and merges the conversation's rows over
// them; false (the conversation untouched) when the load fails. The number of
// stored rows on success.
std::optional<std::size_t> hydrate_late(conversation::Conversation& conv, conversation::Conversation fresh,
                                        const std::shared_ptr<yelb::DeviceVault>& vault) {
  if (!storage::load_conversation_rows(fresh, vault)) return std::nullopt;
  const std::size_t loaded = fresh.rows.size();
  // The stored rows are the base and the rows in memory are merged into them. The list in memory
  // is emptied by the moves and replaced right after.
  for (conversation::MessageRow& row : conv.rows) conversation::merge_message_row(fresh, std::move(row));
  conv.rows = std::move(fresh.rows);
  // The digest belonged to the old list of rows.
  conv.row_digest.reset();
  // Set after the merge is complete, since this flag is what lets post_message_persist write.
  conv.hydrated = true;
  return loaded;
}

// An empty record under the same token.
conversation::Conversation fresh_like(const conversation::Conversation& conv) {
  // A conversation keyed by token has to be given its token again; otherwise the participants are
  // enough to rebuild the record.
  return conv.keyed_by_token ? conversation::Conversation::with_token(conv.token, conv.participants)
                             : conversation::Conversation::from_participants(conv.participants);
}

conversation::Conversation* conversation_with_token(AppState& app, const conversation::Id32& token) {
  const auto found = std::ranges::find(app.conversations, token, &conversation::Conversation::token);
  return found == app.conversations.end() ? nullptr : &*found;
}

}  // namespace

void route_conversation_rows(AppState& app, std::size_t contact, std::vector<std::uint64_t> signals) {
  // Rows of a sibling conversation are not written here, and their signals are just logged.
  if (contact < app.contacts.size() && app.contacts[contact].sibling) {
    if (!signals.empty()) {
      logging::info(
          "STORAGE: signalled persist on a SIBLING conversation ({} row(s)) \u2014 bridge rows are ephemeral by "
          "policy; rows stay faint",
          {LogValue::of_unsigned(signals.size())});
    }
    return;
  }
  conversation::Conversation* conv = conversation_for_contact(app, contact);
  // Runs just for a conversation that is already in memory. A missing one is not created here, but
  // reported further down.
  if (conv != nullptr && !conv->hydrated) {
    if (auto vault = app.services->store_for_identity()) {
      conv = materialize_conversation(app, contact);
      if (conv != nullptr && !conv->hydrated) {
        // materialize_conversation returns an existing conversation without loading it, so the
        // stored rows have to be brought in here.
        const auto loaded = hydrate_late(*conv, fresh_like(*conv), vault);
        if (loaded) {
          logging::info("STORAGE: late hydration merged {} disk row(s) under the RAM rows for conversation {}",
                        {LogValue::of_unsigned(*loaded), LogValue::of_text(token_label(conv->token))});
        }
      }
    }
  }
  // Looked up again, because materialize_conversation may have appended to app.conversations and
  // an earlier pointer need not hold.
  conv = conversation_for_contact(app, contact);
  if (conv == nullptr) {
    logging::info(
        "STORAGE: message persist SKIPPED \u2014 no conversation object resolves for contact index {} (rows live in "
        "RAM only until this is fixed)",
        {LogValue::of_unsigned(contact)});
    // No conversation means no token to report, so the answer carries an empty one.
    app.message_writer.answer(std::move(signals), "no conversation object resolves", conversation::Id32{});
    return;
  }
  post_message_persist(app, *conv, std::move(signals));
}

// No contact is needed, so this works for a conversation that no contact index leads to. With no
// signals to return, a missing conversation is just logged.
void persist_conversation_by_token(AppState& app, const conversation::Id32& token) {
  conversation::Conversation* conv = conversation_with_token(app, token);
  if (conv != nullptr && !conv->hydrated) {
    if (auto vault = app.services->store_for_identity()) {
      (void)hydrate_late(*conv, fresh_like(*conv), vault);
    }
  }
  conv = conversation_with_token(app, token);
  if (conv == nullptr) {
    logging::info("STORAGE: message persist SKIPPED \u2014 no conversation {} (rows live in RAM only)",
                  {LogValue::of_text(token_label(token))});
    return;
  }
  post_message_persist(app, *conv, {});
}

}  // namespace qorvat::app
