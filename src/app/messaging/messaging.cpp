// The conversation verbs of the application and its messaging seams.

#include "qorvat/app/messaging/messaging.hpp"

#include <algorithm>

#include "base/encoding.hpp"

#include "logging/log.hpp"
#include "qorvat/conversation/message_stamp.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/persist_results.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

// The marker has no text of its own: the control value with tag 1 holds the stamp of the message
// to delete, while the marker has its own separate stamp.
ChatMessage delete_marker(std::int64_t stamp, std::int64_t target) {
  return ChatMessage{.timestamp = stamp,
                     .control = conversation::ControlValue{.tag = 1, .ts = static_cast<std::uint64_t>(target)}};
}

// Files, attachments and stream fields are not carried over. A caller that needs the stream
// fields, such as flush_held_messages, puts them in the shell block itself.
ChatMessage chat_message_of(const conversation::MessageRow& row) {
  return ChatMessage{.body = row.content, .timestamp = row.timestamp, .ref_kind = row.ref_kind, .ref_ts = row.ref_ts,
                     .control = row.control};
}

// Our own party id differs between sibling and friend conversations, so the contact's sibling flag
// picks it. Without such an id there is no token, and the contact then matches no conversation.
std::optional<conversation::Id32> contact_token(AppState& app, const types::Contact& contact) {
  auto own = types::party_id(app.identity, contact.sibling);
  if (!own) return std::nullopt;
  return session::contact_conversation_token(contact, *own);
}

std::optional<std::size_t> current_contact_index(AppState& app) {
  if (!app.open_conversation) return std::nullopt;
  // Each token costs a hash; the contact found last time is checked first.
  const std::size_t hint = app.open_contact_hint;
  // The hint is just an index, and the contact list may have shrunk or shifted since it was
  // stored. The bounds test and the token comparison together make a stale hint cost one extra
  // check, never a wrong contact.
  if (hint < app.contacts.size() && contact_token(app, app.contacts[hint]) == app.open_conversation) return hint;
  const std::optional<std::size_t> found = contact_index_for_token(app, *app.open_conversation);
  if (found) app.open_contact_hint = *found;
  return found;
}

// Walks the contacts and computes a token for each until one matches, so avoid calling it in a
// loop. The first match wins.
std::optional<std::size_t> contact_index_for_token(AppState& app, const conversation::Id32& token) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (contact_token(app, app.contacts[i]) == token) return i;
  }
  return std::nullopt;
}

// Looks up without creating: nullptr means that no conversation is in memory yet. Do not keep the
// pointer across materialize_conversation, which can append to app.conversations.
conversation::Conversation* conversation_for_contact(AppState& app, const types::Contact& contact,
                                                     const conversation::Id32& own) {
  const conversation::Id32 token = session::contact_conversation_token(contact, own);
  auto found = std::ranges::find(app.conversations, token, &conversation::Conversation::token);
  return found == app.conversations.end() ? nullptr : &*found;
}

// Finds or creates. The record is built first because its token is the search key, and it is
// dropped when a conversation with that token is already there. An existing one is returned as it
// is, even if it was never hydrated.
conversation::Conversation* materialize_conversation(AppState& app, const types::Contact& contact,
                                                     const conversation::Id32& own) {
  conversation::Conversation made = session::contact_conversation(contact, own);
  auto found = std::ranges::find(app.conversations, made.token, &conversation::Conversation::token);
  if (found != app.conversations.end()) return &*found;
  // New rows merge over the stored ones, so a later persist cannot shadow them.
  if (auto vault = app.services->store_for_identity()) {
    if (auto loaded = storage::load_conversation_rows(made, vault); !loaded) {
      logging::info(
          "STORAGE: materialize could not hydrate conversation {}: {} (stays un-hydrated; persists refused until a "
          "load succeeds)",
          {logging::LogValue::of_text(base::to_hex(base::ByteView(made.token).first(4))),
           logging::LogValue::of_text(yelb::yelb_error_fmt(loaded.error()))});
    }
  }
  // Appended even when there was no vault or the load failed, so rows can still gather in memory.
  // Writing them waits for a later hydration, which route_conversation_rows tries.
  return &app.conversations.emplace_back(std::move(made));
}

// Takes an index into app.contacts and works out our party id itself. A nullptr can mean a bad
// index, no party id, or no conversation in memory.
conversation::Conversation* conversation_for_contact(AppState& app, std::size_t contact) {
  if (contact >= app.contacts.size()) return nullptr;
  auto own = types::party_id(app.identity, app.contacts[contact].sibling);
  return own ? conversation_for_contact(app, app.contacts[contact], *own) : nullptr;
}

conversation::Conversation* materialize_conversation(AppState& app, std::size_t contact) {
  if (contact >= app.contacts.size()) return nullptr;
  auto own = types::party_id(app.identity, app.contacts[contact].sibling);
  return own ? materialize_conversation(app, app.contacts[contact], *own) : nullptr;
}

// False both when no send hook is installed and when the hook itself reports failure.
bool send_chat_message(AppState& app, std::size_t contact, const ChatMessage& message) {
  return app.messaging.send && app.messaging.send(app, contact, message);
}

void flush_held(AppState& app, std::size_t contact) {
  if (app.messaging.flush_held) app.messaging.flush_held(app, contact);
}

void persist_conversation_rows(AppState& app, std::size_t contact, std::span<const conversation::MessageRow> rows,
                               std::vector<std::uint64_t> signals) {
  if (app.messaging.persist_rows) app.messaging.persist_rows(app, contact, rows, std::move(signals));
}

// The single way from here to the message writer. When it cannot post, the signals go back through
// answer() with a reason, so the rows waiting on them are not left without a result.
void post_message_persist(AppState& app, const conversation::Conversation& conversation,
                          std::vector<std::uint64_t> signals) {
  // This test comes before the vault is asked for: an un-hydrated conversation is refused even
  // when storage is open.
  if (!conversation.hydrated) {
    logging::info(
        "STORAGE: message persist REFUSED for conversation {} \u2014 never hydrated from the vault (a write now "
        "could shadow durable rows); rows stay in RAM",
        {logging::LogValue::of_text(base::to_hex(base::ByteView(conversation.token).first(4)))});
    app.message_writer.answer(std::move(signals), "conversation not hydrated", conversation.token);
    return;
  }
  auto vault = app.services->store_for_identity();
  if (!vault) {
    logging::info("STORAGE: message persist SKIPPED \u2014 no storage (vault not open)");
    app.message_writer.answer(std::move(signals), "vault not open", conversation.token);
    return;
  }
  app.message_writer.post(
      qorvat::app::MessagePersistRequest{conversation, std::move(vault), std::move(signals), base::DurableWrites::raise(app.durable_writes)},
      app.services, app.event_wake);
}

namespace {

// Posts the current rows of each conversation whose persist the vault refused.
void repost_refused(AppState& app) {
  const std::vector<conversation::Id32> refused = app.message_writer.take_refused();
  if (refused.empty()) return;
  logging::info("STORAGE: posting {} conversation(s) again after a failed message persist",
                {logging::LogValue::of_unsigned(refused.size())});
  // The rows are read as they stand now, not as they were when the write was refused. No signals
  // go along, and a token whose conversation is gone is skipped.
  for (const conversation::Id32& token : refused) {
    auto found = std::ranges::find(app.conversations, token, &conversation::Conversation::token);
    if (found != app.conversations.end()) post_message_persist(app, *found, {});
  }
}

}  // namespace

bool take_persist_done(AppState& app) {
  bool changed = false;
  for (const qorvat::app::PersistDone& done : app.message_writer.take_done()) {
    logging::log_record(logging::Level::debug, "STORAGE: persist answered {} row(s): {}",
                        {logging::LogValue::of_unsigned(done.signals.size()),
                         logging::LogValue::of_text(done.error.value_or("stored"))});
    // apply_persist_done stands left of the || on purpose: the other way round, the first change
    // would short-circuit the rest and later results would never be applied.
    changed = apply_persist_done(app, done) || changed;
  }
  // The writers clear the shared flag on their first success after a failure.
  if (app.message_writer.has_refused() && !app.services->persist_failing()) repost_refused(app);
  return changed;
}

// Unlike take_persist_done, this posts the refused conversations again without waiting for
// persist_failing() to clear, and the results it drains are not applied to rows.
void post_refused_persists(AppState& app) {
  app.chains_writer.revive_if_handed_back(app.services, app.durable_writes);
  (void)app.message_writer.take_done();
  repost_refused(app);
}

void push_fleet_history_for_contact(AppState& app, std::size_t contact, std::span<const conversation::MessageRow> rows,
                                    bool live, const std::optional<conversation::Id32>& leave_out) {
  if (app.messaging.push_history) app.messaging.push_history(app, contact, rows, live, leave_out);
}

void push_attach_blob(AppState& app, std::size_t contact, const conversation::Id32& blob) {
  if (app.messaging.push_blob) app.messaging.push_blob(app, contact, blob);
}

// The index counts in app.conversations, not in app.contacts as for the neighbouring functions. A
// bad index or a missing vault ends the call silently.
void persist_conv_state(AppState& app, std::size_t index) {
  if (index >= app.conversations.size()) return;
  auto vault = app.services->store_for_identity();
  if (!vault) return;
  const conversation::Conversation& c = app.conversations[index];
  // The state is encoded here, before the post, so the request holds the state at the time of the
  // call.
  app.conv_state_writer.post(
      qorvat::app::ConvStateRequest{storage::entry_key(storage::entry_names::conv_state, c.token), storage::encode_conv_state(c),
                       std::move(vault), base::DurableWrites::raise(app.durable_writes)},
      app.services);
}

// The job owns its list and its own copy of the services handle, and does not refer to app.
void post_blob_discard(AppState& app, std::vector<conversation::Id32> blobs) {
  if (blobs.empty()) return;
  (void)qorvat::app::post_boxed_job(app.seal_worker, [services = app.services, blobs = std::move(blobs)] {
    for (const conversation::Id32& hash : blobs) storage::delete_blob(*services, hash);
  });
}

// Just a row's file counts; its attachment field is not looked at.
std::optional<conversation::Id32> row_blob(const conversation::MessageRow& row) {
  if (row.file) return row.file->file_hash;
  return std::nullopt;
}

// Reads the process clock directly, while post_stamp lets app.program_time take its place.
std::int64_t message_stamp() { return conversation::next_message_stamp(network::process_time_base().now_ticks()); }

}  // namespace qorvat::app
