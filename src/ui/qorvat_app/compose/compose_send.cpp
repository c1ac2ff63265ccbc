// The compose box's send.

#include "qorvat/ui/qorvat_app/compose/compose_send.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/app/protocol/group_sends.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/conversation/bridge_rows.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/driver/reaction_memory.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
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

// A reaction is at most this many characters.
constexpr std::size_t kReactionChars = 8;

void refused(std::string_view why) {
  logging::info("CHAT: cannot send \u2014 {}", {logging::LogValue::of_text(std::string(why))});
}

// Empties the box and its references once the text went out.
void sent(QorvatApp& app) {
  app.compose_box->clear();
  app.compose_refs = {};
  app.needs_redraw = true;
}

// Clears the pending row actions; whether one was armed.
bool disarm_refs(QorvatApp& app) {
  if (app.compose_refs == ComposeRefs{}) return false;
  app.compose_refs = {};
  app.needs_redraw = true;
  return true;
}

// The open conversation's group, when it is one whose record we hold.
std::optional<types::Id32> open_group(const QorvatApp& app) {
  if (!app.open_conversation) return std::nullopt;
  const types::Id32& token = *app.open_conversation;
  const bool given = std::ranges::any_of(app.conversations, [&](const conversation::Conversation& c) {
    return c.token == token && c.keyed_by_token;
  });
  const bool held = std::ranges::any_of(app.molecules, [&](const groups::MoleculeRoster& m) { return m.molecule_id == token; });
  if (!given || !held) return std::nullopt;
  return token;
}

bool send_to_group(QorvatApp& app, const types::Id32& group) {
  const std::string text = app.compose_box->text();
  if (!visible(text)) {
    (void)disarm_refs(app);
    return false;
  }
  const ComposeReference ref = compose_reference(app.compose_refs, false);
  bool posted = false;
  if (ref.kind == kReactionRef) {
    const std::string reaction = take_chars(text, kReactionChars);
    posted = post_group_message(app, group, reaction, ref.kind, ref.time);
    if (posted) remember_reaction(app, reaction);
  } else {
    posted = post_group_message(app, group, text, ref.kind, ref.time, compose_pending_marks(app));
  }
  if (!posted) {
    // What was typed stays for another try.
    refused("the group has no live connection");
    show_notice(app, qorvat::text::ui_text(qorvat::text::ui_key<635>()).to_string());
    app.needs_redraw = true;
    return false;
  }
  logging::info("CHAT: posted to the group from the composer ({} chars)", {logging::LogValue::of_unsigned(text.size())});
  sent(app);
  return true;
}

// The hold rule: a sibling's command in flight keeps the next one in the box.
bool command_held(QorvatApp& app, std::size_t contact) {
  const conversation::Conversation* conv = conversation_for_contact(app, contact);
  if (conv == nullptr) return false;
  const std::optional<std::int64_t> command = conversation::command_in_flight(*conv);
  if (!command) return false;
  const conversation::MessageRow* output = conversation::command_output(*conv, *command);
  const std::optional<std::int64_t> exit = output != nullptr ? conversation::exit_status(*output) : std::nullopt;
  logging::info(
      "BRIDGE: send held \u2014 command orven_time {} is delivered with no final (output row: {}, exit: {}); Stop to "
      "interrupt",
      {logging::LogValue::of_signed(*command), logging::LogValue::of_text(output != nullptr ? "present" : "none"),
       exit ? logging::LogValue::of_signed(*exit) : logging::LogValue::of_text("-")});
  app.needs_redraw = true;
  return true;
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
  if (const std::optional<types::Id32> group = open_group(app)) return send_to_group(app, *group);
  const std::optional<std::size_t> contact = current_contact_index(app);
  const std::string text = app.compose_box->text();
  if (!visible(text)) {
    // An empty submit disarms a pending row action; with none it asks the
    // contact at once whether it is there.
    if (!disarm_refs(app) && contact) {
      app.contacts[*contact].ping_backoff = 0;
      if (app.spawners.ping_contact_now) app.spawners.ping_contact_now(app, *contact);
    }
    return false;
  }
  if (!contact) {
    refused("no open conversation");
    return false;
  }
  if (!compose_enabled(app)) {
    refused("the conversation takes no message yet");
    return false;
  }
  if (app.contacts[*contact].sibling && command_held(app, *contact)) return false;
  const ComposeReference ref = compose_reference(app.compose_refs, app.contacts[*contact].sibling);
  // The row is stored at once; its wire half leaves with the pump's refold step.
  if (ref.kind == kReactionRef) {
    const std::string reaction = take_chars(text, kReactionChars);
    if (!post_message(app, *contact, reaction, false, ref.kind, ref.time)) {
      refused("no conversation for the contact");
      return false;
    }
    remember_reaction(app, reaction);
  } else if (!post_message(app, *contact, text, false, ref.kind, ref.time, std::nullopt, compose_pending_marks(app))) {
    refused("no conversation for the contact");
    return false;
  }
  logging::info("CHAT: posted from the composer ({} chars)", {logging::LogValue::of_unsigned(text.size())});
  sent(app);
  return true;
}

}  // namespace qorvat::ui
