// Opening a contact's conversation and switching the open conversation.

#include "qorvat/ui/qorvat_app/compose/switching.hpp"

#include "qorvat/ui/qorvat_app/compose/drafts.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/reach/attention.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

void open_conversation(QorvatApp& app, std::size_t contact) {
  std::optional<std::array<std::uint8_t, 32>> target;
  if (contact < app.contacts.size()) target = contact_token(app, app.contacts[contact]);
  switch_conversation(app, target);
  ConversationScreen& view = app.conversation_screen;
  view.row_filter = kFilterAll;
  view.marked_row.reset();
  view.dismissed_row.reset();
  app.row_media.seek_drag.reset();
  sync::send_focus_claim(app, true);
}

void switch_conversation(QorvatApp& app, std::optional<std::array<std::uint8_t, 32>> token) {
  if (token == app.open_conversation) return;
  save_open_draft(app);
  if (app.compose_box) {
    app.compose_box->clear();
    app.needs_redraw = true;
  }
  app.compose_refs = {};
  app.open_conversation = token;
  app.draft_restore_pending = token.has_value();
  app.compose_fingerprint.reset();
}

}  // namespace qorvat::ui
