// The unattended-reboot switch: device flags, the reboot capsule, the notice.

#include "qorvat/app/launch/unattended_switch.hpp"

#include <string>

#include "logging/log.hpp"
#include "qorvat/services/device_flags.hpp"
#include "qorvat/storage/reboot_capsule.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/lifecycle/session_vault.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;

void capsule_write_failed(std::string_view why) {
  info("UNATTENDED: reboot capsule write failed: {}", {LogValue::of_text(std::string(why))});
}

}  // namespace

void write_device_flag(AppState& app, std::string_view flag, bool on) {
  auto failed = [&](const std::string& why) {
    info("STORAGE: device flag {} write failed: {}", {LogValue::of_text(std::string(flag)), LogValue::of_text(why)});
  };
  auto vault = app.services->device_vault();
  if (!vault) {
    failed("device vault unavailable");
    return;
  }
  auto written = on ? vault->put_device(flag, base::Bytes{1}) : vault->delete_device(flag);
  if (!written) failed(yelb::yelb_error_fmt(written.error()));
}

void refresh_reboot_capsule(AppState& app) {
  auto vault = app.services->device_vault();
  if (!vault) return;
  if (!services::read_device_flag(*app.services, services::kUnattendedReboot)) {
    (void)vault->delete_device(storage::kRebootCapsuleEntry);
    return;
  }
  if (!app.live_session) return;
  auto key = reboot_capsule_key_of(app);
  if (!key) {
    capsule_write_failed(key.error());
    return;
  }
  if (auto written = vault->put_device(storage::kRebootCapsuleEntry, storage::seal_reboot_capsule(*key, *app.live_session));
      !written) {
    capsule_write_failed(yelb::yelb_error_fmt(written.error()));
    return;
  }
  info("UNATTENDED: reboot capsule refreshed (device-bound; opens only on this hardware)");
}

bool take_unattended_proof(AppState& app) {
  if (!app.proof_channel) return false;
  // Nothing yet, or a sender gone without answering: polled again next tick.
  auto answer = app.proof_channel->try_recv();
  if (!answer) return false;
  app.proof_channel.reset();
  const bool wanted = app.proof_wanted;
  if (!*answer) {
    app.proof_failed = true;
    app.needs_redraw = true;
    return true;
  }
  app.proof_prompt = 2;
  app.unattended_reboot = wanted;
  write_device_flag(app, services::kUnattendedReboot, wanted);
  if (wanted) {
    write_device_flag(app, services::kBackgroundOptout, false);
    app.resident = true;
    refresh_reboot_capsule(app);
    info("UNATTENDED: auto-attest-on-reboot ENABLED (also forced background/autostart on)");
  } else {
    if (auto vault = app.services->device_vault()) (void)vault->delete_device(storage::kRebootCapsuleEntry);
    info("UNATTENDED: auto-attest-on-reboot DISABLED (capsule shredded)");
  }
  tell_screens(app.screen_signals.unattended_shown, wanted);
  tell_screens(app.screen_signals.focus_dropped);
  show_notice(app, text::ui_text(wanted ? text::ui_key<381>() : text::ui_key<382>()).to_string());
  app.needs_redraw = true;
  return true;
}

}  // namespace qorvat::app
