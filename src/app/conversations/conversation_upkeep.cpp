// The tick's delete for everyone and its intake of kept call recordings.

#include "qorvat/app/conversations/conversation_upkeep.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/conversation/row_merge.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

using conversation::MessageRow;

using logging::info;

std::optional<std::size_t> contact_by_id(const AppState& app, const conversation::Id32& id) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (app.contacts[i].id == id) return i;
  }
  return std::nullopt;
}

// Whether anybody but us takes part in the contact's conversation.
bool somebody_else(AppState& app, const types::Contact& contact) {
  auto own = types::party_id(app.identity, contact.sibling);
  return own && types::remote_participant_count(contact, *own) > 0;
}

void close_details(AppState& app, TickPass& pass) {
  app.message_details.open = false;
  app.message_details.confirm = false;
  app.message_details.details.reset();
  app.needs_redraw = true;
  ask_redraw(app, pass, redraw_code::kDeleteForEveryone);
}

void tell_friend(AppState& app, std::size_t index, const MessageRow& target) {
  const types::Contact& contact = app.contacts[index];
  if (!somebody_else(app, contact) || contact.sibling) return;
  if (!target.is_outgoing) {
    info("msg-details: their row (or a shared record) \u2014 fleet tombstone only, the friend keeps their copy");
    return;
  }
  if (target.wave_out != 0) return;  // our own call record stays ours
  const std::int64_t stamp = message_stamp();
  if (send_chat_message(app, index, delete_marker(stamp, target.timestamp))) {
    info("msg-details: delete marker sent to the friend (delete-for-everyone)");
  } else {
    info("msg-details: no local chain for the delete marker \u2014 fleet tombstone propagates; the friend keeps "
         "their copy until a chain-holding device re-sends");
  }
}

}  // namespace

void delete_for_everyone(AppState& app, TickPass& pass) {
  DeleteRequest& request = app.delete_request;
  if (request.target_outgoing == kNoDeleteRequest || !request.armed) return;
  const bool outgoing = request.target_outgoing == 1;
  const std::int64_t ts = request.target_ts;
  request.target_outgoing = kNoDeleteRequest;

  auto index = contact_by_id(app, request.contact_id);
  if (!index) return;
  conversation::Conversation* conv = materialize_conversation(app, *index);
  std::optional<MessageRow> target;
  std::vector<conversation::Id32> blobs;
  if (conv != nullptr) {
    const auto at_target = [&](const MessageRow& r) { return r.timestamp == ts && r.is_outgoing == outgoing; };
    const bool call_record =
        std::ranges::any_of(conv->rows, [&](const MessageRow& r) { return at_target(r) && r.wave_out != 0; });
    auto row = std::ranges::find_if(conv->rows, at_target);
    if (row != conv->rows.end() && !row->deleted) {
      row->deleted = true;
      target = *row;
    }
    std::vector<MessageRow> linked;
    if (call_record) {
      for (MessageRow& r : conv->rows) {
        if (r.deleted || r.ref_kind != kCallRecordRef || r.ref_ts != ts) continue;
        r.deleted = true;
        linked.push_back(r);
      }
    }
    if (target || !linked.empty()) conv->row_digest.reset();
    if (!linked.empty()) {
      for (const MessageRow& r : linked) {
        if (auto blob = row_blob(r)) blobs.push_back(*blob);
      }
      push_fleet_history_for_contact(app, *index, linked, true);
    }
    // Linked tombstones are stored even when the record itself was deleted
    // before: otherwise they would come back at the next start.
    if (target || !linked.empty()) {
      std::vector<MessageRow> changed = linked;
      if (target) changed.push_back(*target);
      persist_conversation_rows(app, *index, changed);
    }
    if (target) {
      if (auto blob = row_blob(*target)) blobs.push_back(*blob);
    }
  }
  post_blob_discard(app, std::move(blobs));
  if (target) {
    push_fleet_history_for_contact(app, *index, std::span(&*target, 1), true);
    tell_friend(app, *index, *target);
    info("msg-details: message tombstoned (deleted-for-everyone)");
  }
  close_details(app, pass);
}

void take_keep_results(AppState& app, TickPass& pass) {
  std::optional<base::Receiver<wave::KeepResult>>& channel = app.keep_results.receiver();
  if (!channel) return;
  std::vector<wave::KeepResult> results;
  for (;;) {
    auto got = channel->try_recv();
    if (got) {
      results.push_back(std::move(*got));
      continue;
    }
    if (got.error() == base::RecvError::closed) channel.reset();
    break;
  }
  for (wave::KeepResult& result : results) {
    app.keep_pending = wave::kNoKeepPending;
    // A spool the vault refused stays with its entry, for the next start to keep.
    if (!result.spool_left) release_spool_entry(app, result.spool_id);
    if (!result.kept) {
      info("WAVE: recording not kept \u2014 the WAVE: keep line(s) just above say why");
      continue;
    }
    auto index = std::ranges::find(app.contacts, result.contact_key, &types::Contact::identity_key);
    if (index == app.contacts.end()) continue;
    const std::size_t contact = static_cast<std::size_t>(index - app.contacts.begin());
    conversation::Conversation* conv = materialize_conversation(app, contact);
    if (conv == nullptr) continue;
    const std::int64_t base = result.time_base;

    std::vector<MessageRow> collected;
    if (result.text) {
      MessageRow text;
      text.content = *result.text;
      text.timestamp = base + 3;
      text.is_outgoing = true;
      text.notified = true;
      text.ref_kind = kCallRecordRef;
      text.ref_ts = base + 1;
      collected.push_back(text);
      conversation::merge_message_row(*conv, text);
      (void)send_chat_message(app, contact, chat_message_of(text));  // refused: the row stays held
    }
    MessageRow recording;
    recording.timestamp = base + 2;
    recording.is_outgoing = true;
    recording.notified = true;
    recording.ref_kind = kCallRecordRef;
    recording.ref_ts = base + 1;
    recording.file = conversation::RowFile{.file_role = kCallRecordingRole, .file_hash = result.blob_hash,
                                           .file_size = result.size};
    collected.push_back(recording);
    conversation::merge_message_row(*conv, std::move(recording));
    for (MessageRow& r : conv->rows) {
      if (r.timestamp != base + 1 || r.wave_out == 0) continue;
      r.wave_secs = std::max(r.wave_secs, result.seconds);
      if (r.wave_out != 4 && r.wave_out != 5) r.wave_out = 4;
      collected.push_back(r);
    }
    conv->row_digest.reset();
    persist_conversation_rows(app, contact, collected);
    push_fleet_history_for_contact(app, contact, collected, true);
    logging::log_record(logging::Level::info, "WAVE: recording kept \u2014 {} bytes as blob {}\u2026, {} s",
                        {logging::LogValue::of_unsigned(result.size),
                         logging::LogValue::of_text(base::to_hex(base::ByteView(result.blob_hash.data(), 4))),
                         logging::LogValue::of_unsigned(result.seconds)});
    push_attach_blob(app, contact, result.blob_hash);
    app.needs_redraw = true;
    ask_redraw(app, pass, redraw_code::kRecordingKept);
  }
}

}  // namespace qorvat::app
