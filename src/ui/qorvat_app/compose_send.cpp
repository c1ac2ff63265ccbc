// The compose box's send.

#include "qorvat/ui/qorvat_app/compose_send.hpp"

#include "logging/log.hpp"
#include "qorvat/conversation/row_merge.hpp"
#include "qorvat/ui/qorvat_app/messaging.hpp"
#include "qorvat/ui/qorvat_app/messaging/compose_controls.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

// Only ASCII blanks count as blank, so any other byte makes the text sendable. The text is only
// tested here and goes out untrimmed.
bool visible(std::string_view text) {
  return text.find_first_not_of(" \t\n\r\v\f") != std::string_view::npos;
}

void refused(std::string_view why) {
  logging::info("CHAT: cannot send \u2014 {}", {logging::LogValue::of_text(std::string(why))});
}

}  // namespace

// Each refusal returns before the box is touched, so the user keeps what was typed; blank text is
// refused without a log line.
bool send_compose_text(QorvatApp& app) {
  if (!app.compose_box) return false;
  std::string text = app.compose_box->text();
  if (!visible(text)) return false;
  const std::optional<std::size_t> contact = current_contact_index(app);
  if (!contact) {
    refused("no open conversation");
    return false;
  }
  if (!compose_enabled(app)) {
    refused("the conversation takes no message yet");
    return false;
  }
  conversation::Conversation* c = materialize_conversation(app, *contact);
  if (c == nullptr) {
    refused("no conversation for the contact");
    return false;
  }
  const std::int64_t stamp = message_stamp();
  // Takes the text over, which is why each check that can refuse comes earlier. The same stamp
  // names the row in the store and in the send.
  conversation::MessageRow row = outgoing_text_row(app, std::move(text), stamp);
  // The row is ours from now on: stored first, then sent; a row the friendship
  // cannot take yet stays held and leaves with the next flush.
  conversation::merge_message_row(*c, row);
  persist_conversation_rows(app, *contact, std::span<const conversation::MessageRow>(&row, 1),
                            {static_cast<std::uint64_t>(stamp)});
  // False here means held, not failed: the row is already stored, so the box still empties and the
  // answer is true.
  if (!send_chat_message(app, *contact, chat_message_of(row))) {
    logging::info("CHAT: message held \u2014 it leaves once the friendship can send");
  }
  app.compose_box->clear();
  app.compose_refs = {};
  app.needs_redraw = true;
  return true;
}

}  // namespace qorvat::ui
