// Posting a chat message: the stamp, the row, the persist, the queued send.

#include "qorvat/app/messaging/post_message.hpp"

#include "qorvat/conversation/links.hpp"
#include "qorvat/conversation/message_stamp.hpp"
#include "qorvat/conversation/row_merge.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

// Replies and reactions leave the view's working value alone.
bool keeps_view_value(std::uint8_t ref_kind) {
  // True for edits and reactions; for other kinds merge_posted resets view_value to 0.
  return ref_kind == conversation::kEditRef || ref_kind == conversation::kReactionRef;
}

conversation::MessageRow posted_row(std::span<const conversation::RowMark> marks, std::string text, std::int64_t stamp,
                                    std::uint8_t ref_kind, std::int64_t ref_ts, const std::optional<SendOptions>& options) {
  conversation::MessageRow row = outgoing_text_row(marks, std::move(text), stamp);
  row.ref_kind = ref_kind;
  row.ref_ts = ref_ts;
  // Just option kinds 0 and 1 leave their values in the row. Other kinds travel in the QueuedSend
  // alone.
  if (options && options->kind <= 1) {
    row.stream_end = options->value;
    row.scratch = options->bytes;
    row.stream_seq = options->word;
  }
  return row;
}

// A clone is merged because the callers still need the row afterwards, for the persist.
void merge_posted(conversation::Conversation& c, const conversation::MessageRow& row) {
  conversation::merge_message_row(c, row.clone());
  if (!keeps_view_value(row.ref_kind)) c.view_value = 0;
}

// The row is merged and stored, and nothing goes on the wire.
void store_local_row(AppState& app, std::size_t contact, conversation::Conversation& conv,
                     const conversation::MessageRow& row) {
  // Merged before the persist, because the answer is matched by timestamp against the rows in
  // memory. The signal is the row's own stamp: with nobody to acknowledge it, a successful write
  // is what turns the row to delivered, in apply_persist_done.
  merge_posted(conv, row);
  persist_conversation_rows(app, contact, std::span<const conversation::MessageRow>(&row, 1),
                            {static_cast<std::uint64_t>(row.timestamp)});
}

}  // namespace

void take_staged_attachment(AppState& app, conversation::MessageRow& row) {
  if (!app.staged_attachment) return;
  StagedAttachment staged = std::move(*app.staged_attachment);
  // Moving out of an optional leaves it engaged, so without the reset the next post would attach
  // an emptied attachment.
  app.staged_attachment.reset();
  row.attach_pv = std::move(staged.preview);
  row.attachment = std::move(staged.attachment);
  row.file = std::move(staged.file);
}

conversation::Conversation* materialize_for_post(AppState& app, std::size_t contact) {
  return materialize_conversation(app, contact);
}

// Builds a row that counts as ours and as already notified, but does not mark it delivered; that
// comes later from a persist answer or the send path.
conversation::MessageRow outgoing_text_row(std::span<const conversation::RowMark> marks, std::string text,
                                           std::int64_t stamp) {
  conversation::MessageRow row;
  std::vector<conversation::RowMark> pending(marks.begin(), marks.end());
  // The order matters: links are extracted first, then collected from the same text with the
  // resulting marks, and just then is the text moved into the row. Moving it earlier would leave
  // nothing to read.
  row.marks = conversation::extract_links(pending, text);
  row.links = conversation::collect_links(text, row.marks);
  row.content = std::move(text);
  row.timestamp = stamp;
  row.is_outgoing = true;
  row.notified = true;
  return row;
}

// An installed program_time replaces the process clock. Either way the value passes through
// next_message_stamp.
std::int64_t post_stamp(const AppState& app) {
  const std::int64_t now = app.program_time ? app.program_time() : network::process_time_base().now_ticks();
  return conversation::next_message_stamp(now);
}

// There are three ways out. With no remote participant the row is stored locally; with send_now
// the message goes straight to the send hook; otherwise the row is merged, persisted and queued.
// False means a bad contact, no party id, no conversation for a local row, or a failed direct
// send.
bool post_message(AppState& app, std::size_t contact, std::string_view text, bool send_now, std::uint8_t ref_kind,
                  std::int64_t ref_ts, std::optional<SendOptions> options, std::span<const conversation::RowMark> marks) {
  std::string copy(text);
  if (contact >= app.contacts.size()) return false;
  const types::Contact& c = app.contacts[contact];
  const std::optional<types::Id32> own = types::party_id(app.identity, c.sibling);
  if (!own) return false;
  const std::int64_t stamp = post_stamp(app);

  if (types::remote_participant_count(c, *own) == 0) {
    // Only our own record: the row is stored and nothing goes on the wire.
    conversation::Conversation* conv = app.post_conversation(app, contact);
    if (conv == nullptr) return false;
    // Taken only now: a post that fails keeps what the user prepared.
    conversation::MessageRow row = posted_row(marks, std::move(copy), stamp, ref_kind, ref_ts, std::nullopt);
    take_staged_attachment(app, row);
    store_local_row(app, contact, *conv, row);
    return true;
  }

  // This path builds no row here and leaves a staged attachment in place.
  if (send_now) {
    ChatMessage message{.body = std::move(copy), .timestamp = stamp, .ref_kind = ref_kind, .ref_ts = ref_ts};
    // A signal to a sibling's command carries its number in the shell block.
    if (ref_kind == conversation::kBridgeSignalRef && options && options->value) {
      message.shell = conversation::ShellBlock{.signal = *options->value};
    }
    return send_chat_message(app, contact, std::move(message));
  }
  // The text is copied, not moved, because the queue entry below needs it again.
  conversation::MessageRow row = posted_row(marks, copy, stamp, ref_kind, ref_ts, options);
  take_staged_attachment(app, row);
  if (conversation::Conversation* conv = app.post_conversation(app, contact)) merge_posted(*conv, row);
  // No signals here: storing a row meant for someone else must not turn it to delivered.
  persist_conversation_rows(app, contact, std::span<const conversation::MessageRow>(&row, 1), {});
  // The entry names the contact by id, since an index could point at another contact by the time
  // the queue is worked off. It shares its stamp with the stored row, and the options are moved
  // last because posted_row has read them.
  app.queued_sends.push_back(QueuedSend{.options = std::move(options),
                                        .text = std::move(copy),
                                        .ref_kind = ref_kind,
                                        .ref_ts = ref_ts,
                                        .contact_id = app.contacts[contact].id,
                                        .timestamp = stamp,
                                        .queued_tick = app.tick_count});
  return true;
}

// Stores through the same local path as a post to ourselves, so its row also turns to delivered
// once written. It bypasses outgoing_text_row: no links are extracted and the row is not marked
// outgoing.
bool post_local_notice(AppState& app, std::size_t contact, std::string_view text, std::uint8_t ref_kind) {
  if (contact >= app.contacts.size()) return false;
  if (!types::party_id(app.identity, app.contacts[contact].sibling)) return false;
  conversation::Conversation* conv = app.post_conversation(app, contact);
  if (conv == nullptr) return false;
  // Our own word, not a message: never held for a send, never news.
  conversation::MessageRow row;
  row.content = std::string(text);
  row.timestamp = post_stamp(app);
  row.ref_kind = ref_kind;
  row.notified = true;
  store_local_row(app, contact, *conv, row);
  return true;
}

}  // namespace qorvat::app
