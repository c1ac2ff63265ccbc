/*
 * Turns taps on the Settings screen into changes of app state. install_settings_actions hands
 * change_settings_tab and press_page_slot to the dispatch seams: the first switches pages and
 * starts what the new page needs, the second reads the current page from app.screen and passes the
 * slot number on to that page's code. A slot number has a meaning only together with its page, so
 * the same number does different things on different pages. The handlers work directly on the
 * shared app state and ask for painting through needs_redraw.
 */
#include "qorvat/app/state/notice.hpp"
#include "qorvat/ui/qorvat_app/settings/page_actions.hpp"

#include <array>
#include <string>

#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/conversation/links.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/time_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/driver/log_send.hpp"
#include "qorvat/ui/qorvat_app/driver/workers.hpp"
#include "qorvat/app/ideas/ideas.hpp"
#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/frame_stages.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_pages.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/app/settings/calibration.hpp"
#include "qorvat/ui/qorvat_app/settings/profile_fields.hpp"
#include "qorvat/ui/qorvat_app/settings/relabel.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/state/update_state.hpp"
#include "qorvat/app/lifecycle/vault_status_action.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using logging::LogValue;

constexpr std::uint8_t kPromptClosed = 2;
constexpr std::size_t kIdeaSlot = 20;
constexpr std::size_t kFixSlot = 21;
// Slots 8 to 13 stand for rows 0 to 5 of mic_profile_rows.
constexpr std::size_t kForgetSlot = 8;
constexpr std::size_t kForgetSlots = 6;
// Slots 0 and 1 choose the history setting, so molecule i sits at slot i + 2: slot 5 mutes
// molecule 3.
constexpr std::size_t kFirstMuteSlot = 2;
constexpr std::size_t kDozenalAnswerSlot = 5;
// Indexed by slot: slot 0 picks base 10, slot 1 base 16, slot 2 base 12. Reordering the array
// changes what each slot does.
constexpr std::array<std::uint8_t, 3> kBaseSlots = {10, 16, 12};

bool on_page(const AppState& app, SettingsPage page) {
  return app.screen == Screen::settings(static_cast<std::uint8_t>(page));
}

// Leaving for a page other than Fleet and Security: the sign-out and wipe arms
// and a pending handle confirmation end.
void cancel_security_prompts(QorvatApp& app) {
  app.sign_out_armed.disarm();
  app.wipe_armed.disarm();
  app.proof_prompt = kPromptClosed;
  app.proof_failed = false;
}

// The rows are computed from vault_bin and kept, so this has to run after each change of vault_bin
// for the list to follow it.
void rebuild_vault_bins(QorvatApp& app) {
  app.vault_bin_rows = vault_bin_list(app, app.vault_bin);
  app.needs_redraw = true;
}

// What entering page `page` starts.
void enter_page(QorvatApp& app, SettingsPage page) {
  switch (page) {
    // Clearing the flag makes the next profile_layout_pass fill the boxes from the settings again,
    // which replaces text that was typed but not saved. It also happens when the tab of the page
    // already shown is pressed.
    case SettingsPage::you: app.profile_fields_loaded = false; break;
    case SettingsPage::updates: start_release_notes(app); break;
    case SettingsPage::ideas:
      load_my_ideas(app);
      fetch_idea_status(app);
      break;
    case SettingsPage::vault:
      spawn_vault_status_job(app);
      rebuild_vault_bins(app);
      break;
    case SettingsPage::wave: app.mic_profile_rows = list_mic_profiles(app); break;
    default: break;
  }
}

// The Settings text of a page without actions, for the log.
std::string_view stub_page_name(SettingsPage page) {
  switch (page) {
    case SettingsPage::recovery: return "Recovery";
    case SettingsPage::appearance: return "Appearance";
    // press_page_slot calls this for three pages, so the default case stands for the notifications
    // page.
    default: return "Notifications";
  }
}

void clear_log_rows_view(QorvatApp& app) {
  app.log_viewer_open = false;
  app.log_rows.clear();
  app.log_loader_channel.reset();
  app.log_records.reset();
}

// "View" and the view's "Back".
void toggle_log_view(QorvatApp& app) {
  // Records are tested first, so "Back" goes one step at a time: it drops the records and leaves
  // log_viewer_open as it is, and the next press closes the viewer.
  if (app.log_records) {
    app.log_records.reset();
    app.log_follow = true;
    app.needs_redraw = true;
    return;
  }
  if (!app.log_viewer_open) {
    open_log_view(app);
    app.log_follow = true;
    app.needs_redraw = true;
    return;
  }
  // No redraw is asked for here; press_page_slot sets needs_redraw once press_diagnostics has
  // returned.
  clear_log_rows_view(app);
}

void press_diagnostics(QorvatApp& app, std::size_t slot) {
  // Handled before the test for an open viewer, because this slot is also the way out of it. The
  // other slots do nothing while the viewer is open.
  if (slot == 3) {
    toggle_log_view(app);
    return;
  }
  if (app.log_viewer_open) return;
  switch (slot) {
    case 0:
      logging::clear_log();
      show_notice(app, text::ui_text(text::ui_key<429>()).to_string());
      break;
    case 1: {
      const std::optional<base::Bytes> log = logging::read_log_file();
      if (!log || log->empty()) {
        show_notice(app, text::ui_text(text::ui_key<431>()).to_string());
      } else {
        show_notice(app, text::ui_text(text::ui_key<430>(text::format_byte_size(log->size()))).to_string());
      }
      break;
    }
    case 2: {
      if (app.log_send_in_flight) return;
      // log_size_of, when set, takes the place of the logging library's own size.
      const std::uint64_t size = app.log_size_of ? app.log_size_of() : logging::log_size();
      // A log that has grown since the last send, say from 4096 to 4100 bytes, differs in size and
      // can be sent again.
      if (app.last_log_sent_size == size) return;  // this exact log was sent
      start_log_send(app, app.note_box ? app.note_box->text() : std::string());
      app.needs_redraw = true;
      break;
    }
    default: break;
  }
}

void press_wave(AppState& app, std::size_t slot) {
  if (slot == 0 || slot == 1) {
    adjust_earpiece_trim(app, slot == 0 ? -1 : 1);
  } else if (slot == 2) {
    report_measure_refused(app);
  } else if (slot >= kForgetSlot && slot < kForgetSlot + kForgetSlots) {
    // Slot 10 gives row 2. A slot past the end of the current list is ignored.
    const std::size_t row = slot - kForgetSlot;
    if (row < app.mic_profile_rows.size()) {
      // Copied out of the row, so the name stays valid whatever happens to mic_profile_rows during
      // the call.
      const std::string mic = app.mic_profile_rows[row].mic;
      forget_mic_profile(app, mic);
    }
  }
  app.needs_redraw = true;
}

void press_conversations(QorvatApp& app, std::size_t slot) {
  if (slot < kFirstMuteSlot) {
    const bool from_genesis = slot == 1;
    if (set_setting(app, settings_key::history_from_genesis, qxd::QxdType::u6(from_genesis ? 1 : 0))) {
      logging::log_record(logging::Level::info, "SETTINGS: molecule.history_from_genesis = {} (linked write)",
                          {LogValue::of_text(from_genesis ? "true" : "false")});
    }
    return;
  }
  // Cannot wrap below zero, since the slots under kFirstMuteSlot have returned above.
  const std::size_t molecule = slot - kFirstMuteSlot;
  if (molecule < app.molecules.size() && app.dispatch_seams.toggle_molecule_mute) {
    app.dispatch_seams.toggle_molecule_mute(app, molecule);
  }
}

void press_about(QorvatApp& app, std::size_t slot, host::HostCtx& ctx) {
  if (slot == kAboutVersionSlot) {
    app.about_expanded = !app.about_expanded;
  } else if (slot == kAboutLinkSlot) {
    logging::log_record(logging::Level::info, "settings: the About page's link {} was tapped",
                        {LogValue::of_text(std::string(kPrincipleAddress))});
    open_link(app, ctx, kPrincipleAddress);
  }
}

bool web_address(std::string_view address) {
  // A web scheme with something after it.
  if (!conversation::starts_with_web_scheme(address) || address.find("://") + 3 >= address.size()) return false;
  // One address: no white space or control bytes that could split it.
  for (const char c : address) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control bytes, so an address with UTF-8 in it would be refused.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

void change_settings_tab(QorvatApp& app, std::size_t tab, host::HostCtx& ctx) {
  // `tab` is a position in the list for the present session state, not a page number; the same
  // position can mean another page once a live session begins or ends.
  const std::vector<std::uint8_t> tabs = settings_tab_list(app.live_session.has_value());
  if (tab >= tabs.size()) return;
  const auto page = static_cast<SettingsPage>(tabs[tab]);
  // Has to be read before app.screen is set below, or the page would count as already shown each
  // time.
  const bool already_shown = on_page(app, page);
  app.set_focus(std::nullopt);
  if (page == SettingsPage::fleet) {
    cancel_security_prompts(app);
    app.settings_scroll_b = 0;
    run_seam(app, app.input_seams.fetch_retired_fleet_rows);
  } else {
    // An armed release or revoke does not outlast a move to another page. Security skips the
    // cancelling below, so pressing its tab again keeps its own pending prompts.
    app.fleet_page.release_armed.disarm();
    app.fleet_page.revoke_armed.disarm();
    if (page != SettingsPage::security) cancel_security_prompts(app);
    app.settings_scroll_b = 0;
    if (page != SettingsPage::security) enter_page(app, page);
  }
  // Pressing the tab of the current page again keeps the device name box and the time the dozenal
  // page was opened.
  if (!already_shown) {
    if (app.device_name_box) {
      app.device_name_box.reset();
      app.set_focus(std::nullopt);
    }
    if (page == SettingsPage::dozenal) app.dozenal_opened_at = qxd::OrvenTime::now(app.clock());
  }
  app.screen = Screen::settings(tabs[tab]);
  app.needs_redraw = true;
  ask_redraw(ctx);
}

bool choose_language(QorvatApp& app, std::size_t slot) {
  if (slot >= kLanguageRows.size()) return false;
  const std::uint8_t language = kLanguageRows[slot].language;
  const std::uint8_t current = text::interface_language();
  // A current language above 15 counts as 0, so choosing language 0 then changes nothing and
  // returns false.
  if (language == (current > 15 ? 0 : current)) return false;
  // Set before relabel_widgets, which fetches its texts in the language in force at that moment.
  text::set_interface_language(language);
  set_display_lang(app, language);
  relabel_widgets(app);
  return true;
}

bool choose_display_base(AppState& app, std::uint8_t base) {
  const std::uint8_t shown = text::display_base();
  // A shown base other than 10 or 16 counts as 12, so picking 12 then changes nothing.
  const std::uint8_t current = shown == 10 || shown == 16 ? shown : 12;
  if (base == current) return false;
  text::set_display_base(base);
  // The new base is in force already; the result of the write decides about the log line, not
  // about the return value.
  if (set_setting(app, settings_key::display_base, qxd::QxdType::u6(base))) {
    logging::info("SETTINGS: display.base = {} (linked write)", {LogValue::of_unsigned(base)});
  }
  return true;
}

void open_link(AppState&, host::HostCtx& ctx, std::string_view address) {
  if (web_address(address) && ctx.window != nullptr) {
    if (ctx.window->open_address(address)) return;
  }
  // Reached for a refused address, a missing window and a window that did not open the address.
  // The line carries the length, not the address.
  logging::info("CHAT: open link unsupported on this platform ({} bytes)", {LogValue::of_unsigned(address.size())});
}

void press_page_slot(QorvatApp& app, std::size_t slot, host::HostCtx& ctx) {
  // screen.value is a page number only while the tag is settings.
  if (!app.screen.is(ScreenTag::settings)) return;
  const auto page = static_cast<SettingsPage>(app.screen.value);
  switch (page) {
    case SettingsPage::you:
      if (slot == 0) commit_profile_edits(app);
      if (slot == 1) show_notice(app, text::ui_text(text::ui_key<510>()).to_string());
      if (slot == 2) add_custom_profile_field(app);
      break;
    case SettingsPage::recovery:
    case SettingsPage::appearance:
    case SettingsPage::notifications:
      logging::log_record(logging::Level::info, "settings-stub: pill {} on {} (no behaviour wired)",
                          {LogValue::of_unsigned(slot), LogValue::of_text(std::string(stub_page_name(page)))});
      break;
    case SettingsPage::updates:
      if (slot == 1) start_update_install(app, kReleaseChannel);
      if (slot == 2) start_update_install(app, kDevChannel);
      break;
    case SettingsPage::diagnostics: press_diagnostics(app, slot); break;
    case SettingsPage::ideas:
      if (slot == kIdeaSlot || slot == kFixSlot) {
        const std::string typed = app.idea_note_box ? app.idea_note_box->text() : std::string();
        // The box is emptied only after send_idea returns true, so a message that was not taken
        // stays there to be sent again.
        if (send_idea(app, slot == kIdeaSlot ? "idea" : "fix", typed) && app.idea_note_box) {
          app.idea_note_box->replace_text("");
        }
      }
      break;
    case SettingsPage::vault:
      if (slot == 0) {
        spawn_vault_status_job(app);
      } else if (slot <= kVaultBins) {
        // Slot 3 picks bin 2. Slots above kVaultBins leave the list alone.
        app.vault_bin = static_cast<std::uint8_t>(slot - 1);
      } else {
        break;
      }
      rebuild_vault_bins(app);
      break;
    case SettingsPage::wave: press_wave(app, slot); break;
    case SettingsPage::language: choose_language(app, slot); break;
    case SettingsPage::dozenal:
      if (slot < kBaseSlots.size()) choose_display_base(app, kBaseSlots[slot]);
      if (slot == kDozenalAnswerSlot) app.dozenal_answer_shown = true;
      break;
    case SettingsPage::conversations: press_conversations(app, slot); break;
    case SettingsPage::about: press_about(app, slot, ctx); break;
    // Fleet and Security end here, with no redraw asked for.
    default: return;
  }
  app.needs_redraw = true;
}

void install_settings_actions(QorvatApp& app) {
  DispatchSeams& seams = app.dispatch_seams;
  seams.settings_tab = change_settings_tab;
  for (std::size_t page = 0; page < seams.settings_slots.size(); ++page) {
    const auto p = static_cast<SettingsPage>(page);
    if (p == SettingsPage::fleet || p == SettingsPage::security) continue;  // those pages' own actions
    // One function serves every page, because it finds the page in app.screen and not in the
    // position it was installed at.
    seams.settings_slots[page] = press_page_slot;
  }
}

}  // namespace qorvat::ui
