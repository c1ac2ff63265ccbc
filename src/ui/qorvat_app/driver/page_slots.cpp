// The page slots whose actions exist already, as the Settings screen's
// defaults until the pages' own handlers replace them: You's "Add" field, the
// Vault page's "Refresh", the Diagnostics page's "Submit" and log view, the
// Fleet page's "Add device", the Language page's buttons and the About page's
// version line and link.

#include "qorvat/ui/qorvat_app/driver/page_slots.hpp"

#include "logging/log.hpp"

#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/driver/log_send.hpp"
#include "qorvat/ui/qorvat_app/driver/pairing_worker.hpp"
#include "qorvat/ui/qorvat_app/driver/workers.hpp"
#include "qorvat/ui/qorvat_app/input_services.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/settings_pages.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/ui/qorvat_app/settings/profile_fields.hpp"
#include "qorvat/ui/qorvat_app/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/vault_status_action.hpp"

namespace qorvat::ui {
namespace {

constexpr std::size_t kAddFieldSlot = 2;
constexpr std::size_t kRefreshSlot = 0;
constexpr std::size_t kSubmitSlot = 2;
constexpr std::size_t kViewSlot = 3;
constexpr std::size_t kAddDeviceSlot = 0;

template <class F>
void fill(QorvatApp& app, SettingsPage page, F&& f) {
  auto& slot = app.dispatch_seams.settings_slots[static_cast<std::size_t>(page)];
  if (!slot) slot = std::forward<F>(f);
}

// "Submit": once per log; the same log is not sent twice.
void submit_log_once(QorvatApp& app) {
  if (app.log_send_in_flight) return;
  const std::uint64_t size = app.log_size_of ? app.log_size_of() : logging::log_size();
  if (app.last_log_sent_size == size) return;
  // The page has no note box yet: the log goes without a note.
  start_log_send(app, std::string());
  app.needs_redraw = true;
}

// Hands the address to whoever opens links; without one the platform cannot.
void open_link(QorvatApp& app, std::string_view address) {
  if (app.dispatch_seams.open_link) {
    app.dispatch_seams.open_link(app, address);
    return;
  }
  logging::info("CHAT: open link unsupported on this platform ({} bytes)",
                {logging::LogValue::of_unsigned(address.size())});
}

}  // namespace

void fill_default_page_slots(QorvatApp& app) {
  fill(app, SettingsPage::you, [](QorvatApp& a, std::size_t s, vimra::host::HostCtx&) {
    if (s == kAddFieldSlot) add_custom_profile_field(a);
  });
  fill(app, SettingsPage::vault, [](QorvatApp& a, std::size_t s, vimra::host::HostCtx&) {
    if (s == kRefreshSlot) spawn_vault_status_job(a);
  });
  fill(app, SettingsPage::diagnostics, [](QorvatApp& a, std::size_t s, vimra::host::HostCtx&) {
    if (s == kSubmitSlot && !a.log_viewer_open) {
      submit_log_once(a);
      return;
    }
    if (s != kViewSlot) return;
    if (a.log_viewer_open) {
      a.log_viewer_open = false;
      a.log_loader_channel.reset();
    } else {
      open_log_view(a);
    }
    a.needs_redraw = true;
  });
  fill(app, SettingsPage::fleet, [](QorvatApp& a, std::size_t s, vimra::host::HostCtx&) {
    if (s != kAddDeviceSlot) return;
    start_pairing(a);
    a.needs_redraw = true;
  });
  fill(app, SettingsPage::language, [](QorvatApp& a, std::size_t s, vimra::host::HostCtx&) {
    if (s >= kLanguageRows.size()) return;
    set_display_lang(a, kLanguageRows[s].language);
    text::set_interface_language(kLanguageRows[s].language);
    relabel_settings_widgets(a);
    a.needs_redraw = true;
  });
  fill(app, SettingsPage::about, [](QorvatApp& a, std::size_t s, vimra::host::HostCtx&) {
    if (s == kAboutLinkSlot) {
      open_link(a, kPrincipleAddress);
      return;
    }
    if (s != kAboutVersionSlot) return;
    a.about_expanded = !a.about_expanded;
    a.needs_redraw = true;
  });
}

}  // namespace qorvat::ui
