// The back label, the chrome title, the Ready screen's pills and rows, the
// pairing displays and the Launch retry line, with the leave and read helpers
// the Escape key shares.

#include "qorvat/ui/qorvat_app/driver/navigation.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/driver/clipboard.hpp"
#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/protocol/typed_words.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/app/lifecycle/spawners.hpp"
#include "qorvat/ui/qorvat_app/compose/switching.hpp"
#include "qorvat/app/reach/attention.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/tick_steps.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using logging::LogValue;

constexpr std::uint8_t kAboutPage = 14;
constexpr std::size_t kNewAtomPill = 4;

void changed(AppState& app, host::HostCtx& ctx) {
  app.needs_redraw = true;
  ask_redraw(ctx);
}

void ping_afresh(AppState& app, std::size_t contact) {
  app.contacts[contact].ping_backoff = 0;
  app.contacts[contact].last_ping_at.reset();
}

std::optional<std::size_t> conversation_index(const AppState& app, const conversation::Id32& token) {
  for (std::size_t i = 0; i < app.conversations.size(); ++i) {
    if (app.conversations[i].token == token) return i;
  }
  return std::nullopt;
}

std::string molecule_label(const AppState& app, std::size_t m) {
  return base::to_hex(base::ByteView(app.molecules[m].molecule_id).first(8));
}

void pills(QorvatApp& app, std::size_t pill) {
  if (pill < kNewAtomPill) {
    app.list_filter = static_cast<std::uint8_t>(pill);
  } else {
    app.new_atom_mode = !app.new_atom_mode;
    if (app.search_box) {
      app.search_box->replace_text({});
      if (app.new_atom_mode) app.set_focus(app.search_box->hit_id());
    } else if (app.new_atom_mode) {
      app.set_focus(std::nullopt);
    }
  }
  app.ready_scroll = 0;
}

void open_molecule(QorvatApp& app, std::size_t m) {
  logging::info("group-tap: opening \"{}\"", {LogValue::of_text(molecule_label(app, m))});
  ensure_molecule_conversation(app, m);
  switch_conversation(app, app.molecules[m].molecule_id);
  ensure_view(app);
  app.screen = Screen::conversation();
  reset_conversation_header(app);
  mark_molecule_read(app, m);
  app.set_focus(std::nullopt);
}

}  // namespace

void ensure_view(QorvatApp& app) {
  if (!app.open_conversation || open_view(app) != nullptr) return;
  app.conversation_views.push_back({*app.open_conversation, 0.0f, vimra::widgets::TextBox{}, std::nullopt});
}

std::string contact_label(const AppState& app, std::size_t contact) {
  const types::Contact& c = app.contacts[contact];
  if (!c.published_name.empty()) return c.published_name;
  return base::to_hex(base::ByteView(c.identity_key).first(4));
}

void reset_conversation_header(QorvatApp& app) {
  app.header_hide = {};
  app.header_hide_applied = 0;
  app.header_reveal = std::numeric_limits<float>::max();
}

void mark_contact_read(AppState& app, std::size_t contact) {
  conversation::Conversation* c = materialize_conversation(app, contact);
  if (c == nullptr || c->unread == 0) return;
  c->unread = 0;
  persist_conv_state(app, static_cast<std::size_t>(c - app.conversations.data()));
}

void ensure_molecule_conversation(AppState& app, std::size_t molecule) {
  const types::Id32& token = app.molecules[molecule].molecule_id;
  if (conversation_index(app, token)) return;
  app.conversations.push_back(groups::new_group_conversation(token, {}));
}

void mark_molecule_read(AppState& app, std::size_t molecule) {
  const std::optional<std::size_t> i = conversation_index(app, app.molecules[molecule].molecule_id);
  if (!i || app.conversations[*i].unread == 0) return;
  app.conversations[*i].unread = 0;
  persist_conv_state(app, *i);
}

std::string molecule_title(const AppState& app, std::size_t molecule) {
  return molecule < app.molecules.size() ? groups::held_title(app.molecules[molecule].records) : std::string();
}

void open_molecule_conversation(QorvatApp& app, std::size_t m) {
  if (m < app.molecules.size()) open_molecule(app, m);
}

std::optional<std::size_t> open_molecule_index(QorvatApp& app) {
  if (!app.open_conversation) return std::nullopt;
  for (std::size_t m = 0; m < app.molecules.size(); ++m) {
    if (app.molecules[m].molecule_id == *app.open_conversation) return m;
  }
  return std::nullopt;
}

std::vector<std::size_t> bind_candidates(AppState& app, std::size_t molecule) {
  // Whoever has a member record, standing or left, is not offered again.
  const auto& members = app.molecules[molecule].records.members;
  std::vector<std::size_t> out;
  const std::optional<types::Id32> own = types::party_id(app.identity, false);
  for (std::size_t k = 0; k < app.contacts.size(); ++k) {
    const types::Contact& c = app.contacts[k];
    if (c.sibling || !c.friendship_id || !own || types::remote_participant_count(c, *own) == 0) continue;
    if (members.contains(c.identity_key)) continue;
    out.push_back(k);
  }
  return out;
}

bool open_contact_conversation(QorvatApp& app, std::size_t contact) {
  if (contact >= app.contacts.size()) return false;
  logging::info("contact-tap: opening conversation with '{}'", {LogValue::of_text(contact_label(app, contact))});
  (void)materialize_conversation(app, contact);
  open_conversation(app, contact);
  ensure_view(app);
  app.screen = Screen::conversation();
  if (const std::optional<std::size_t> open = current_contact_index(app)) ping_afresh(app, *open);
  reset_conversation_header(app);
  mark_contact_read(app, contact);
  app.set_focus(std::nullopt);
  if (app.spawners.ping_contact_now) app.spawners.ping_contact_now(app, contact);
  app.presence_question = PresenceQuestion{app.contacts[contact].id, app.clock().monotonic_now()};
  if (app.spawners.spawn_fanout_fetch) app.spawners.spawn_fanout_fetch(app, contact);
  return true;
}

void leave_conversation_for_ready(QorvatApp& app) {
  sync::send_focus_claim(app, false);
  app.screen = Screen::ready();
  switch_conversation(app, std::nullopt);
  run_seam(app, app.dispatch_seams.stop_recording_playback);
}

void leave_add_device(QorvatApp& app) {
  run_seam(app, app.input_seams.reset_search_state);
  run_seam(app, app.input_seams.fetch_retired_fleet_rows);
  app.screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::fleet));
}

void leave_settings(QorvatApp& app) {
  app.set_focus(std::nullopt);
  if (app.live_session) {
    app.screen = Screen::ready();
  } else {
    show_launch(app, LaunchStatus::Idle);
  }
}

void leave_contact_panel(QorvatApp& app) {
  app.boot_armed.disarm();
  app.screen = Screen::conversation();
  if (const std::optional<std::size_t> i = current_contact_index(app)) {
    ping_afresh(app, *i);
    mark_contact_read(app, *i);
  }
}

void leave_molecule_panel(QorvatApp& app) {
  app.leave_armed.disarm();
  app.screen = Screen::conversation();
  if (const std::optional<std::size_t> m = open_molecule_index(app)) mark_molecule_read(app, *m);
}

bool press_back(QorvatApp& app, host::HostCtx& ctx) {
  app.set_focus(std::nullopt);
  switch (app.screen.tag) {
    case ScreenTag::conversation: leave_conversation_for_ready(app); break;
    case ScreenTag::add_device: leave_add_device(app); break;
    case ScreenTag::settings: leave_settings(app); break;
    case ScreenTag::contact_panel: leave_contact_panel(app); break;
    case ScreenTag::molecule_panel: leave_molecule_panel(app); break;
    default: return false;
  }
  changed(app, ctx);
  return true;
}

bool press_chrome_title(QorvatApp& app, host::HostCtx& ctx) {
  if (app.screen.is(ScreenTag::conversation)) {
    if (current_contact_index(app)) {
      app.set_focus(std::nullopt);
      app.boot_armed.disarm();
      app.bind_picker_open = false;
      app.screen = Screen::contact_panel(0);
      app.panel_page = 0;
    } else if (const std::optional<std::size_t> m = open_molecule_index(app)) {
      app.set_focus(std::nullopt);
      app.leave_armed.disarm();
      app.settings_scroll_b = 0;
      if (app.molecule_name_box) app.molecule_name_box->replace_text(molecule_title(app, *m));
      app.screen = Screen::molecule_panel(0);
      app.panel_page = 0;
    } else {
      return false;
    }
  } else if (app.screen.is(ScreenTag::ready)) {
    app.set_focus(std::nullopt);
    app.profile_fields_loaded = false;
    app.screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::you));
  } else if (app.screen.is(ScreenTag::launch)) {
    app.set_focus(std::nullopt);
    app.screen = Screen::settings(kAboutPage);
  } else {
    return false;
  }
  changed(app, ctx);
  return true;
}

bool press_ready(QorvatApp& app, host::HitId hit, host::HostCtx& ctx) {
  const HitBlocks& b = app.blocks;
  if (const auto pill = block_index(b.filter_pill_hit_base, kFilterPills, hit)) {
    pills(app, *pill);
  } else if (const auto m = block_index(b.molecule_row_hit_base, kMoleculeRows, hit); m && *m < app.molecules.size()) {
    open_molecule(app, *m);
  } else if (const auto c = block_index(b.contact_row_hit_base, kContactRows, hit)) {
    if (!open_contact_conversation(app, *c)) return false;
  } else {
    return false;
  }
  changed(app, ctx);
  return true;
}

void press_copy_words(QorvatApp& app, host::HostCtx& ctx) {
  std::string text;
  for (const char ch : *app.pairing_words) {
    if (!text.empty() && ch >= 'A' && ch <= 'Z') text += ' ';
    text += ch;
  }
  if (copy_to_clipboard(ctx, text)) app.words_copied = true;
  changed(app, ctx);
}

void press_start_fresh(QorvatApp& app, host::HostCtx& ctx) {
  if (app.start_fresh_armed.press(Tap{})) {
    run_seam(app, app.input_seams.reset_search_state);
    run_seam(app, app.dispatch_seams.clean_device);
  }
  changed(app, ctx);
}

void press_finish_add(QorvatApp& app, host::HostCtx& ctx) {
  run_seam(app, app.dispatch_seams.finish_device_add);
  changed(app, ctx);
}

void press_nearby_row(QorvatApp& app, std::size_t r, host::HostCtx& ctx) {
  // Row r is the r-th heard device, as the screen draws them.
  std::size_t shown = 0;
  for (std::size_t i = 0; !app.device_add_busy && i < app.nearby_devices.size() && i < app.join_candidates.size(); ++i) {
    if (!heard_nearby(app.nearby_devices[i]) || shown++ != r) continue;
    app.device_add_from_request = true;
    start_device_add(app, app.join_candidates[i]);
    break;
  }
  changed(app, ctx);
}

void press_launch_retry(QorvatApp& app, host::HostCtx& ctx) {
  logging::info("LOCKED: user claims an unlock \u2014 returning to the resume screen for a fresh attest");
  show_launch(app, LaunchStatus::Idle);
  focus_handle_field(app);
  changed(app, ctx);
}

}  // namespace qorvat::ui
