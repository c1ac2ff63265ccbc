// The settings switches written once per tick.

#include "qorvat/app/state/notice.hpp"
#include "qorvat/ui/qorvat_app/protocol/toggles_step.hpp"

#include <array>
#include <string>
#include <vector>

#include "logging/log.hpp"
#include "logging/log_sink.hpp"
#include "qorvat/services/device_flags.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/launch/unattended_switch.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

using logging::info;
using logging::LogValue;
using vimra::widgets::Checkbox;
namespace key = settings_key;

constexpr std::string_view kNoLoginItems = "autostart not supported on this platform";

// The places that ask for a redraw, as the storm line lists them.
constexpr std::uint32_t kAutoUpdateSite = 451;
constexpr std::uint32_t kNotifySite = 477;
constexpr std::uint32_t kHistorySite = 492;
constexpr std::uint32_t kHoldSite = 514;
constexpr std::uint32_t kVoiceSite = 534;
constexpr std::uint32_t kHardLogSite = 562;
constexpr std::uint32_t kShareSite = 579;
constexpr std::uint32_t kBackgroundSite = 620;
constexpr std::uint32_t kProofMarkSite = 666;
constexpr std::uint32_t kUnattendedSite = 687;

// A switch's value as its line shows it.
LogValue shown(bool on) { return LogValue::of_text(on ? "true" : "false"); }

struct Step {
  QorvatApp& app;
  bool changed = false;

  void redraw(std::uint32_t site) {
    note_redraw_request(app, site);
    app.needs_redraw = true;
    changed = true;
  }

  // A dropped write: the switch shows what the store reads again.
  void restore(Checkbox& box, std::string_view k, bool fallback) { box.ticked = setting_flag(loaded_settings(app), k, fallback); }

  // Loads the store when it can; its first apply sets the switches, so the
  // clicked state is kept over it. False when the write cannot happen.
  bool load_keeping(Checkbox& box) {
    const bool wanted = box.ticked;
    const bool loaded = ensure_settings_loaded(app);
    box.ticked = wanted;
    return loaded;
  }

  // A switch clicked back to what the store reads writes nothing.
  bool unchanged(Checkbox& box, std::string_view k, bool fallback) {
    return load_keeping(box) && box.ticked == setting_flag(loaded_settings(app), k, fallback);
  }

  // Writes the switch fleet-wide; true when it was written (changed or not).
  bool linked(Checkbox& box, std::string_view k, bool fallback, std::string_view line, bool name_key) {
    if (!load_keeping(box)) {
      restore(box, k, fallback);
      return false;
    }
    if (unchanged(box, k, fallback)) return true;
    if (set_setting(app, k, qxd::QxdType::u0(box.ticked))) {
      std::vector<LogValue> values;
      if (name_key) values.push_back(LogValue::of_text(std::string(k)));
      values.push_back(shown(box.ticked));
      logging::log_record(logging::Level::info, line, values);
    }
    return true;
  }

  // Pins the key to this device and writes it; true when it was written.
  bool device_local(Checkbox& box, std::string_view k, bool fallback, qxd::QxdType value,
                    std::string_view line, LogValue shown) {
    const std::optional<bool> written = write_device_setting(app, k, std::move(value));
    if (!written) {
      restore(box, k, fallback);
      return false;
    }
    if (*written) {
      info(line, {std::move(shown)});
      persist_settings(app);
    }
    return true;
  }

  void auto_update() {
    auto& box = app.settings_checkbox(SettingsCheck::auto_update);
    if (!box || !box->take_change()) return;
    linked(*box, key::updates_auto, true, "SETTINGS: updates.auto = {} (linked write)", false);
    redraw(kAutoUpdateSite);
  }

  void notifications() {
    struct Row {
      SettingsCheck check;
      std::string_view key;
      bool fallback;
    };
    constexpr std::array<Row, 3> rows = {Row{SettingsCheck::vibrate_message, key::vibrate_msg, false},
                                         Row{SettingsCheck::ring_wave, key::ring_wave, true},
                                         Row{SettingsCheck::vibrate_wave, key::vibrate_wave, false}};
    std::array<bool, 3> pending{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
      auto& box = app.settings_checkbox(rows[i].check);
      pending[i] = box && box->take_change();
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!pending[i]) continue;
      linked(*app.settings_checkbox(rows[i].check), rows[i].key, rows[i].fallback,
             "SETTINGS: {} = {} (linked write)", true);
      redraw(kNotifySite);
    }
  }

  void chat_history() {
    auto& box = app.settings_checkbox(SettingsCheck::edit_history);
    if (!box || !box->take_change()) return;
    if (linked(*box, key::chat_history, false, "SETTINGS: chat.history = {} (linked write)", false)) {
      app.chat_history = box->ticked;
    }
    redraw(kHistorySite);
  }

  void hold() {
    auto& box = app.settings_checkbox(SettingsCheck::hold_recordings);
    if (!box || !box->take_change()) return;
    redraw(kHoldSite);
    if (unchanged(*box, key::waves_hold, true)) return;
    if (device_local(*box, key::waves_hold, true, qxd::QxdType::u0(box->ticked),
                     "SETTINGS: waves.hold = {} (device-local)", shown(box->ticked))) {
      app.waves_hold = box->ticked;
    }
  }

  void voice() {
    auto& box = app.voice_processing_checkbox;
    if (!box || !box->take_change()) return;
    redraw(kVoiceSite);
    if (unchanged(*box, key::waves_voice_dsp, false)) return;
    device_local(*box, key::waves_voice_dsp, false, qxd::QxdType::u0(box->ticked),
                 "SETTINGS: waves.voice_dsp = {} (device-local)", shown(box->ticked));
  }

  // Armed, the stored value is the arming time and the log writes straight
  // through for 24 hours from it; disarmed, false. A later deadline flushes
  // what the log holds so far.
  void hard_logs() {
    auto& box = app.settings_checkbox(SettingsCheck::hard_logs);
    if (!box || !box->take_change()) return;
    redraw(kHardLogSite);
    if (!load_keeping(*box)) {
      box->ticked = qxd::OrvenTime::now(app.clock()) < logging::log_sink().hard_until();
      return;
    }
    const bool armed = box->ticked;
    const std::int64_t now = qxd::OrvenTime::now(app.clock());
    // Arming again moves the deadline on; disarming always clears it, and the
    // write below finds nothing to change when it was disarmed already.
    logging::set_log_hard_until(armed ? now + kHardLogWindow : 0);
    device_local(*box, key::logs_hard, false,
                 armed ? qxd::QxdType::e(qxd::OrvenTime::e6(now)) : qxd::QxdType::u0(false),
                 "SETTINGS: logs.hard {} (device-local, 24h self-expiry)",
                 LogValue::of_text(armed ? "armed" : "disarmed"));
  }

  void shares() {
    std::vector<std::pair<std::string, Checkbox*>> pending;
    for (ProfileRow& row : app.profile_rows) {
      if (row.share_pill && row.share_pill->take_change()) pending.emplace_back(row.key, &*row.share_pill);
    }
    for (auto& [field, box] : pending) {
      const std::string k = key::share(field);
      if (!load_keeping(*box)) {
        restore(*box, k, false);
      } else if (!unchanged(*box, k, false) && set_setting(app, k, qxd::QxdType::u0(box->ticked))) {
        info("SETTINGS: share.{} = {} (default-share)", {LogValue::of_text(field), shown(box->ticked)});
      }
      redraw(kShareSite);
    }
  }

  // This platform has no login items: switching background mode on fails.
  void background() {
    auto& box = app.settings_checkbox(SettingsCheck::load_on_startup);
    if (!box || !box->take_change()) return;
    if (!box->ticked) {
      write_device_flag(app, services::kBackgroundOptout, true);
      app.resident = false;
      info("RESIDENT: background mode {} (login item {})", {LogValue::of_text("OFF"), LogValue::of_text("removed")});
    } else {
      info("RESIDENT: login-item change failed: {}", {LogValue::of_text(std::string(kNoLoginItems))});
      box->ticked = false;
      show_notice(app, text::ui_text(text::ui_key<383>(std::string(kNoLoginItems))).to_string());
    }
    redraw(kBackgroundSite);
  }

  void proof_mark() {
    if (app.proof_failed && app.handle_confirm_box && !app.handle_confirm_box->chars.empty()) {
      app.proof_failed = false;
      redraw(kProofMarkSite);
    }
  }

  // The switch only asks: the handle confirmation decides, and the switch
  // shows the device flag until then.
  void unattended() {
    auto& box = app.unattended_checkbox();
    if (!box || !box->take_change()) return;
    const bool wanted = box->ticked;
    app.proof_wanted = wanted;
    app.proof_prompt = wanted ? 1 : 0;
    box->ticked = services::read_device_flag(*app.services, services::kUnattendedReboot);
    app.proof_failed = false;
    if (auto& confirm = app.handle_confirm_box) {
      confirm->replace_text("");
      app.set_focus(confirm->hit_id());
    }
    redraw(kUnattendedSite);
  }
};

}  // namespace

bool toggles_step(QorvatApp& app) {
  Step step{app};
  step.auto_update();
  step.notifications();
  step.chat_history();
  step.hold();
  step.voice();
  step.hard_logs();
  step.shares();
  step.background();
  step.proof_mark();
  step.unattended();
  return step.changed;
}

}  // namespace qorvat::ui
