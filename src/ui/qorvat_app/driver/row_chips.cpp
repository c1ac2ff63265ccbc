// The active row's action chips: reply, edit, resend, delete, play or save or
// fetch, the bridge's Stop, wave back, export, replicate, the audio retry,
// keep, the recording's play, loft, bind and the export formats.

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/driver/attachment_save.hpp"
#include "qorvat/ui/qorvat_app/driver/conversation_actions.hpp"
#include "qorvat/ui/qorvat_app/driver/row_lookups.hpp"
#include "qorvat/ui/qorvat_app/driver/row_marks.hpp"
#include "qorvat/ui/qorvat_app/driver/workers.hpp"
#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/conversation/row_merge.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using logging::LogValue;
using Hash = std::array<std::uint8_t, 32>;

constexpr std::uint8_t kReplicateHintRow = 9;

void chip_notice(QorvatApp& app, const text::UiTextKey& key) {
  show_notice(app, text::ui_text(key).to_string());
}

// The first four bytes, eight hex digits, to name a recording in the log.
std::string hash_head(const Hash& hash) { return base::to_hex(std::span(hash).first<4>()); }

// Bit 0 of the blob state says the bytes are here. Without the seam nothing counts as held, so the
// presses below take the fetch path.
bool held_here(const QorvatApp& app, const Hash& hash) {
  const BlobStateFn& state = app.conversation_screen.seams.blob_state;
  return state && (state(hash) & 1) != 0;
}

// Only asks for the bytes and says so; nothing waits for them here. The next press tests held_here
// again and then plays, saves or exports.
void fetch_blob(QorvatApp& app, std::size_t contact, const Hash& hash) {
  request_attachment(app, contact, AttachRequest{app.contacts[contact].id, hash});
  chip_notice(app, text::ui_key<564>());
}

void stop_playback(QorvatApp& app) {
  run_seam(app, app.dispatch_seams.stop_recording_playback);
  // Cleared here along with the seam call, so the next press on the same recording starts it from
  // 0 instead of stopping it again.
  app.playing_recording.reset();
}

// Whether the contact's conversation rides the fleet key: nobody else is in it.
bool fleet_conversation(AppState& app, std::size_t contact) {
  const types::Contact& c = app.contacts[contact];
  const std::optional<types::Id32> own = types::party_id(app.identity, c.sibling);
  // A sibling counts at once. Any other contact needs our own party id to be known and no remote
  // participant left; without that id the answer is false, and a resend goes out as a chat
  // message.
  return c.sibling || (own && types::remote_participant_count(c, *own) == 0);
}

void resend_row(QorvatApp& app, const ActiveRow& active) {
  const MessageRow& row = active.conversation->rows[active.index];
  // Only our own row still waiting for its acknowledgement goes again.
  if (!row.is_outgoing || row.delivered) return;
  // row_text gives the newest edit when there is one, so an edited row goes again with its latest
  // words and not its first ones.
  const std::optional<std::string> text = row_text(active.conversation->rows, row.timestamp, row.is_outgoing);
  if (!text) return;
  // With nobody else in the conversation there is no one to send a chat message to, so persisting
  // the row again is the whole resend.
  if (fleet_conversation(app, active.contact)) {
    persist_conversation_rows(app, active.contact, std::span(&row, 1));
    chip_notice(app, text::ui_key<561>());
  } else {
    ChatMessage message = chat_message_of(row);
    // The message is built from the row, whose content is still the first wording; the body is
    // replaced by the text found above.
    message.body = *text;
    if (send_chat_message(app, active.contact, message)) {
      chip_notice(app, text::ui_key<562>());
    } else {
      // When the send fails, the row is still handed to the fleet history, and the notice is a
      // different one from that of a sent message.
      const MessageRow copy = row.clone();
      push_fleet_history_for_contact(app, active.contact, std::span(&copy, 1), true);
      chip_notice(app, text::ui_key<563>());
    }
  }
}

// One chip with three meanings: fetch, play or stop, and save. The held test stands first, because
// playing and saving both need the bytes to be here. A recording that is already playing is
// stopped, any other one starts from the beginning.
void press_file(QorvatApp& app, const ActiveRow& active) {
  const MessageRow& row = active.conversation->rows[active.index];
  if (!row.file) return;
  const Hash hash = row.file->file_hash;
  if (!held_here(app, hash)) {
    fetch_blob(app, active.contact, hash);
  } else if (recording_marker(row) != 0) {
    if (app.playing_recording == hash) {
      stop_playback(app);
    } else {
      play_recording_at(app, hash, 0);
    }
  } else {
    (void)save_attachment(app, row.file->file_name, hash);
  }
}

// The kept recording of the active call row: its row, when there is one.
const MessageRow* recording_of(const QorvatApp& app, const ActiveRow& active) {
  const std::optional<std::size_t> at =
      recording_row_of(active.conversation->rows, active.key.time, app.conversation_screen.seams.blob_state);
  // A row without a file counts as no recording, so callers may read recording->file after the
  // null test alone.
  if (!at || !active.conversation->rows[*at].file) return nullptr;
  return &active.conversation->rows[*at];
}

void replicate(QorvatApp& app, const ActiveRow& active) {
  const MessageRow* recording = recording_of(app, active);
  if (recording == nullptr) return;
  // The hash is copied here and the timestamp is read below, both before the merge: a merge that
  // adds a row may move the rows, and `recording` points into them.
  const Hash hash = recording->file->file_hash;
  MessageRow hint;
  hint.timestamp = post_stamp(app);
  hint.is_outgoing = true;
  hint.ref_kind = kReplicateHintRow;
  // The hint carries no file of its own; it names the recording by that row's timestamp.
  hint.ref_ts = recording->timestamp;
  conversation::Conversation* c = materialize_conversation(app, active.contact);
  if (c == nullptr) return;
  // The conversation gets a clone, so that `hint` remains whole for the two calls that follow.
  conversation::merge_message_row(*c, hint.clone());
  persist_conversation_rows(app, active.contact, std::span(&hint, 1));
  push_fleet_history_for_contact(app, active.contact, std::span(&hint, 1), true);
  chip_notice(app, text::ui_key<5>());
  logging::info("WAVE: replicate hint pushed for recording {}\u2026", {LogValue::of_text(hash_head(hash))});
}

void keep_row(QorvatApp& app, const ActiveRow& active) {
  MessageRow& row = active.conversation->rows[active.index];
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  // The sign says whether the row is kept, the size says when that changed. A star of 0 pressed at
  // 500 becomes 500; pressed again at 700 it becomes -700, and a third press at 900 gives 900.
  row.star = row.star <= 0 ? now : -now;
  active.conversation->view_value = 0;
  persist_conversation_rows(app, active.contact, std::span(&row, 1));
  push_fleet_history_for_contact(app, active.contact, std::span(&row, 1), true);
}

void retry_inline(QorvatApp& app, const ActiveRow& active) {
  const MessageRow& row = active.conversation->rows[active.index];
  if (!row.file) return;
  ConversationScreen& v = app.conversation_screen;
  const Hash hash = row.file->file_hash;
  // While this hash is already in the slot a press changes nothing. Otherwise it leaves the retry
  // set, and the slot is emptied at the end even when no session is live and the load is skipped.
  if (v.inline_retry_slot == hash) return;
  v.inline_retry_set.erase(hash);
  if (app.live_session) {
    (void)storage::load_blob_verified(*app.services, app.live_session->parts[kIdentitySeedPart].span(), hash);
  }
  v.inline_retry_slot.reset();
}

// The counterpart of press_file for a call row: the file belongs to the recording's row, found by
// the call's time, and not to the active row itself.
void press_recording(QorvatApp& app, const ActiveRow& active) {
  const MessageRow* recording = recording_of(app, active);
  if (recording == nullptr) return;
  const Hash hash = recording->file->file_hash;
  if (!held_here(app, hash)) {
    fetch_blob(app, active.contact, hash);
  } else if (app.playing_recording == hash) {
    stop_playback(app);
  } else {
    play_recording_at(app, hash, 0);
  }
}

void toggle_export(QorvatApp& app, const ActiveRow& active) {
  const MessageRow* recording = recording_of(app, active);
  if (recording == nullptr) return;
  if (!held_here(app, recording->file->file_hash)) {
    fetch_blob(app, active.contact, recording->file->file_hash);
    return;
  }
  std::optional<std::int64_t>& chooser = app.conversation_screen.export_chooser;
  // The chooser holds the time of the call row it is open for. With 40 stored, a press on row 40
  // closes it, while a press on row 55 moves it there.
  if (chooser == active.key.time) {
    chooser.reset();
  } else {
    chooser = active.key.time;
  }
}

void export_as(QorvatApp& app, const ActiveRow& active, std::uint8_t format) {
  // The chooser closes on the choice of a format, before the lookup, so it closes even when the
  // recording is no longer found.
  app.conversation_screen.export_chooser.reset();
  if (const MessageRow* recording = recording_of(app, active)) {
    (void)start_recording_export(app, active.contact, recording->file->file_hash, format, recording->timestamp);
  }
}

// Only the file's hash is handed on and the row is left as it is. Once the blob state stops
// reporting the bytes, press_file on that row takes its fetch path.
void loft_blob(AppState& app, const ActiveRow& active) {
  const MessageRow& row = active.conversation->rows[active.index];
  if (!row.file) return;
  post_blob_discard(app, {row.file->file_hash});
  logging::info("msg-details: pigeon lofted \u2014 local bytes dropped, the row and re-fetch stay");
}

// The parked bond offer the active row of the contact carried.
void bind_offer(QorvatApp& app) {
  const std::optional<ActiveRow> active = current_active_row(app);
  if (!active || active->key.mine || !app.dispatch_seams.join_molecule) return;
  const types::Id32& sponsor = app.contacts[active->contact].identity_key;
  const auto open_from = [&](const groups::BondOffer& o) { return o.sponsor == sponsor && !o.accepted; };
  // An offer that came with this very row is preferred over others from the same sponsor.
  auto it = std::ranges::find_if(app.bond_offers,
                                 [&](const groups::BondOffer& o) { return open_from(o) && o.row_osc == active->key.time; });
  // Otherwise the sponsor's first offer not yet accepted is taken: for a row at 30 with offers
  // listed at 10 and 20, that is the one at 10.
  if (it == app.bond_offers.end()) it = std::ranges::find_if(app.bond_offers, open_from);
  if (it != app.bond_offers.end()) app.dispatch_seams.join_molecule(app, *it);
}

void delete_row(QorvatApp& app, const ActiveRow& active) {
  const conversation::Id32& contact = app.contacts[active.contact].id;
  // Nothing is removed from the conversation here. The pending entry and the request both name the
  // row by contact, time and side, and not by its index, which may shift before they are handled.
  app.conversation_screen.pending_delete = PendingDelete{contact, active.key.time, active.key.mine, 0};
  app.delete_request = DeleteRequest{contact, active.key.time, static_cast<std::uint8_t>(active.key.mine ? 1 : 0), true};
}

void edit_row(QorvatApp& app, const ActiveRow& active, host::HostCtx& ctx) {
  // Starts from the newest edit, so editing a second time continues from the latest words.
  const std::optional<std::string> text = row_text(active.conversation->rows, active.key.time, active.key.mine);
  if (!text || !app.compose_box || ctx.text == nullptr) return;
  app.compose_box->set_text(*text, *ctx.text);
  app.set_focus(app.compose_box->hit_id());
  // The compose box holds either an edit or a reply: each of the two functions sets its own
  // reference and clears the other.
  app.compose_refs.edit_of = static_cast<std::uint64_t>(active.key.time);
  app.compose_refs.reply_to.reset();
  app.conversation_screen.marked_row.reset();
}

void reply_to_row(QorvatApp& app, const ActiveRow& active) {
  app.compose_refs.reply_to = static_cast<std::uint64_t>(active.key.time);
  app.compose_refs.edit_of.reset();
  // The reply reference is set even without a compose box; only the focus depends on it.
  if (app.compose_box) app.set_focus(app.compose_box->hit_id());
  app.conversation_screen.marked_row.reset();
}

}  // namespace

// Runs the action of one chip by its number. Stop and Bind come before the shared row lookup: Stop
// needs just the open contact, and bind_offer looks up the row itself. Both reach the redraw even
// when they found nothing to do, unlike the other chips, which return early without an active row.
void press_row_action(QorvatApp& app, std::size_t chip, host::HostCtx& ctx) {
  constexpr std::size_t kStop = 5, kBind = 13, kLast = 15;
  if (chip == kStop) {
    if (const auto contact = current_contact_index(app); contact && app.dispatch_seams.bridge_stop_pressed) {
      app.dispatch_seams.bridge_stop_pressed(app, *contact);
    }
  } else if (chip == kBind) {
    bind_offer(app);
  } else {
    const std::optional<ActiveRow> active = current_active_row(app);
    if (!active || chip > kLast) return;  // nothing to act on: no redraw
    switch (chip) {
      case 0: reply_to_row(app, *active); break;
      case 1: edit_row(app, *active, ctx); break;
      case 2: resend_row(app, *active); break;
      case 3: delete_row(app, *active); break;
      case 4: press_file(app, *active); break;
      case 6:
        // `active` was copied out above, so clearing the mark does not change which contact is
        // dialled.
        app.conversation_screen.marked_row.reset();
        if (app.dispatch_seams.dial_wave) app.dispatch_seams.dial_wave(app, active->contact);
        break;
      case 7: toggle_export(app, *active); break;
      case 8: replicate(app, *active); break;
      case 9: retry_inline(app, *active); break;
      case 10: keep_row(app, *active); break;
      case 11: press_recording(app, *active); break;
      case 12: loft_blob(app, *active); break;
      case 14: export_as(app, *active, kExportWav); break;
      case 15: export_as(app, *active, kExportQxd); break;
      default: break;
    }
  }
  app.needs_redraw = true;
  ask_redraw(ctx);
}

void play_recording_at(QorvatApp& app, const Hash& hash, std::uint64_t position) {
  // Without a live session only the recording already playing may be given a new position; nothing
  // else can be started.
  if (!app.live_session && app.playing_recording != hash) return;
  const auto& play = app.dispatch_seams.play_recording;
  // On failure playing_recording keeps its former value, so the stop test in the presses still
  // matches what was playing before.
  if (!play || !play(app, hash, position)) {
    chip_notice(app, text::ui_key<565>());
    return;
  }
  app.playing_recording = hash;
  app.needs_redraw = true;
}

}  // namespace qorvat::ui
