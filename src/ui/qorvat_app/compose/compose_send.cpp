// The compose box's send.

#include "qorvat/ui/qorvat_app/compose/compose_send.hpp"

#include "logging/log.hpp"
#include "qorvat/conversation/row_display.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/compose/compose_controls.hpp"
#include "qorvat/app/messaging/post_message.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

bool visible(std::string_view text) {
  return text.find_first_not_of(" \t\n\r\v\f") != std::string_view::npos;
}

void refused(std::string_view why) {
  logging::info("CHAT: cannot send \u2014 {}", {logging::LogValue::of_text(std::string(why))});
}

}  // namespace

ComposeReference compose_reference(const ComposeRefs& refs, bool sibling) {
  if (refs.react_to) return {kReactionRef, static_cast<std::int64_t>(*refs.react_to)};
  if (refs.edit_of) return {conversation::kEditRef, static_cast<std::int64_t>(*refs.edit_of)};
  if (refs.reply_to) return {kReplyRef, static_cast<std::int64_t>(*refs.reply_to)};
  return {sibling ? kBridgeCommandRef : std::uint8_t{0}, 0};
}

bool send_compose_text(QorvatApp& app) {
  if (!app.compose_box) return false;
  const std::string text = app.compose_box->text();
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
  const ComposeReference ref = compose_reference(app.compose_refs, app.contacts[*contact].sibling);
  // The row is stored at once; its wire half leaves with the pump's refold step.
  if (!post_message(app, *contact, text, false, ref.kind, ref.time, std::nullopt, compose_pending_marks(app))) {
    refused("no conversation for the contact");
    return false;
  }
  logging::info("CHAT: posted from the composer ({} chars)", {logging::LogValue::of_unsigned(text.size())});
  app.compose_box->clear();
  app.compose_refs = {};
  app.needs_redraw = true;
  return true;
}

}  // namespace qorvat::ui
