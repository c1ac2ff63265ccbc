// The queued chat sends of the refold step.

#include "qorvat/app/protocol/deferred_sends.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/conversation/links.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

// At least one whole tick lies between queueing and sending: queued at tick 10, a send isn't due
// at 11 (11 < 11 fails) but is at 12.
bool send_due(const QueuedSend& s, std::uint64_t tick_count) { return s.queued_tick + 1 < tick_count; }

std::optional<std::size_t> queued_contact(const AppState& app, const conversation::Id32& id) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (app.contacts[i].id == id) return i;
  }
  return std::nullopt;
}

conversation::MessageRow queued_record_row(const QueuedSend& s) {
  conversation::MessageRow row;
  row.is_outgoing = true;
  row.notified = true;
  row.timestamp = s.timestamp;
  row.content = s.text;
  // The marks must be set first, since collecting the links reads them.
  row.marks = conversation::scan_link_tokens(s.text);
  row.links = conversation::collect_links(s.text, row.marks);
  row.ref_kind = s.ref_kind;
  row.ref_ts = s.ref_ts;
  return row;
}

// Hands our siblings the row as the conversation holds it (the record's own
// row when the conversation has none).
void live_push(AppState& app, std::size_t contact, const QueuedSend& s) {
  // The record's row is only the fallback. A match needs direction, timestamp and text alike, and
  // the clone then carries whatever else the conversation's row holds.
  conversation::MessageRow row = queued_record_row(s);
  if (const conversation::Conversation* conv = conversation_for_contact(app, contact)) {
    auto found = std::ranges::find_if(conv->rows, [&](const conversation::MessageRow& r) {
      return r.is_outgoing && r.timestamp == s.timestamp && r.content == s.text;
    });
    if (found != conv->rows.end()) row = found->clone();
  }
  // The span covers one local row and is valid only during this call.
  push_fleet_history_for_contact(app, contact, std::span<const conversation::MessageRow>(&row, 1), true);
}

std::size_t undelivered_outgoing(AppState& app, std::size_t contact) {
  const conversation::Conversation* conv = conversation_for_contact(app, contact);
  if (conv == nullptr) return 0;
  return static_cast<std::size_t>(
      std::ranges::count_if(conv->rows, [](const conversation::MessageRow& r) { return r.is_outgoing && !r.delivered; }));
}

void run_queued_send(AppState& app, const QueuedSend& s) {
  const std::optional<std::size_t> contact = queued_contact(app, s.contact_id);
  if (!contact) {
    logging::info("CHAT: queued send dropped \u2014 its contact was removed before the wire half ran");
    return;
  }
  // A true result means the chat send took the message; the cases below handle a contact without a
  // usable chain here.
  if (send_chat_message(app, *contact,
                        ChatMessage{.body = s.text, .timestamp = s.timestamp, .ref_kind = s.ref_kind, .ref_ts = s.ref_ts})) {
    live_push(app, *contact, s);
    return;
  }
  const bool have_siblings =
      std::ranges::any_of(app.contacts, [](const types::Contact& c) { return c.sibling; });
  // Forwarding needs a sibling to pass the message to, and a contact that is itself a sibling
  // isn't served this way; its message is held below instead.
  if (have_siblings && !app.contacts[*contact].sibling) {
    logging::info(
        "CHAT: no local chain \u2014 fleet-forwarded; a lane-capable sibling transmits it on its own lane (delivered "
        "tick follows its ACK)");
    live_push(app, *contact, s);
    return;
  }
  persist_conversation_rows(app, *contact, {}, {});
  logging::info(
      "CHAT: no chain yet for this contact \u2014 message held undelivered, will send when the ceremony completes ({} "
      "queued)",
      {logging::LogValue::of_unsigned(undelivered_outgoing(app, *contact))});
}

}  // namespace

bool refold_screen(const AppState& app) {
  return app.screen.is(ScreenTag::ready) || app.screen.is(ScreenTag::conversation) ||
         app.screen.is(ScreenTag::settings);
}

bool run_queued_sends(AppState& app) {
  if (app.queued_sends.empty()) return false;
  // The queue is emptied before anything runs, so a send queued meanwhile goes into
  // app.queued_sends and not into a list being walked.
  std::vector<QueuedSend> taken = std::move(app.queued_sends);
  app.queued_sends.clear();
  std::vector<QueuedSend> ready;
  // Both lists keep the queue's order. With the tick at 12, sends queued at 10, 11 and 10 give two
  // ready ones in their order, and the one from 11 goes back to wait.
  for (QueuedSend& s : taken) (send_due(s, app.tick_count) ? ready : app.queued_sends).push_back(std::move(s));
  for (const QueuedSend& s : ready) run_queued_send(app, s);
  // True means at least one send was due and handled, even if it was dropped because its contact
  // had gone.
  return !ready.empty();
}

}  // namespace qorvat::app
