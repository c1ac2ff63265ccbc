/*
 * Serves presses on the fleet's device rows and collects the answer of a device release.
 * press_fleet_slot splits a slot into an action and a row, rebuilds the row list and passes both
 * to press_row, which picks the handler. Release, revoke, reinstate and departure are armed for
 * one device by a first press and act on a second. A release runs on a worker, and its answer
 * waits in release_rx until take_device_release takes it. A revoke or reinstate instead leaves the
 * session and continues on the Launch screen.
 */
#include "qorvat/ui/qorvat_app/driver/fleet_actions.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/driver/clipboard.hpp"
#include "qorvat/ui/qorvat_app/driver/pairing_worker.hpp"
#include "qorvat/ui/qorvat_app/driver/workers.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/fleet_page.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using logging::LogValue;
using sync::DeviceKey;
using sync::FleetPageRow;
using text::ui_key;
using text::ui_text;

constexpr std::uint32_t kReleaseWake = 4;
constexpr std::uint8_t kDepartureDefaultMode = 2;

// True for another device that is still in the fleet. It gates revoke, reinstate and departure,
// and decides which devices are counted as active.
bool acts_as_sibling(const FleetPageRow& row) { return !row.this_device && !row.retired; }

// The first press arms Release for the row's device; the second publishes the
// release on a worker. Nothing while a release runs.
void press_release(QorvatApp& app, const FleetPageRow& row) {
  // release_rx also serves as the busy flag: it is set while a release is under way and cleared by
  // take_device_release.
  if (app.release_rx) return;
  if (!app.fleet_page.release_armed.press(row.device)) return;
  std::shared_ptr<const zemk::DeviceSigner> keys = app.services->device_keys_handle();
  if (!keys) return;
  // With a live session the proof is that of the identity's handle; without one the device's own
  // public key stands in.
  const DeviceKey proof = app.live_session ? *identity_handle_proof(app) : keys->ed25519_public_key();
  DeviceReleaser release = app.dispatch_seams.build_device_release_frame;
  // The worker gets its own copies of the signer, proof, device, name and wake handle, so it never
  // touches app from its thread.
  start_worker(app.thread_starter, app.release_rx, "device-release",
               [release = std::move(release), keys = std::move(keys), proof, device = row.device, name = row.name,
                wake = app.event_wake](base::Sender<ReleaseResult> answer) mutable {
                 // The result starts out as a failure and is overwritten only if a releaser is
                 // set, so an answer is sent in either case. It is sent before the wake event, so
                 // the woken loop finds it waiting.
                 ReleaseResult result{device, std::move(name), std::unexpected(std::string("release is not available"))};
                 if (release) result.outcome = release(std::move(keys), proof, device);
                 (void)answer.send(std::move(result));
                 base::post_event(wake, kReleaseWake);
               });
}

// Revoke or reinstate: the second press leaves this device's session and asks
// for the handle on the Launch screen; the attestation there does the rest.
void press_lock_change(QorvatApp& app, std::span<const FleetPageRow> rows, const FleetPageRow& row, bool revoke) {
  sync::FleetPageFields& f = app.fleet_page;
  if (!(revoke ? f.revoke_armed : f.reinstate_armed).press(row.device)) return;
  if (!app.live_session) return;
  // Built while the session is still live, since the proof comes from it and deattest below ends
  // it.
  const ArmedDeviceOp op{row.device, *identity_handle_proof(app), row.name};
  std::string prompt;
  if (revoke) {
    const std::vector<DeviceKey> locked = locked_device_keys(app);
    // True when no active, unlocked device would remain besides this one, which changes the
    // prompt. With this device, A and a locked B in the fleet, revoking A counts 0 others, so last
    // is true.
    const bool last = count_other_active_devices(rows, row.device, locked) == 0;
    app.armed_lockout = op;
    prompt = ui_text(ui_key<348>(row.name, last)).to_string();
  } else {
    app.armed_unlock = op;
    prompt = ui_text(ui_key<347>(row.name)).to_string();
  }
  deattest(app);
  show_launch(app, LaunchStatus::Message, std::move(prompt));
  focus_launch_handle(app);
  logging::info(revoke ? "FLEET: lock-out of {} armed \u2014 de-attested, awaiting handle confirmation"
                       : "FLEET: unlock of {} armed \u2014 de-attested, awaiting handle confirmation",
                {LogValue::of_text(row.name)});
}

void press_departure(QorvatApp& app, const FleetPageRow& row) {
  sync::FleetPageFields& f = app.fleet_page;
  const std::optional<DepartureRequest>& request = app.departure_request;
  // Without a departure request from this very device there is nothing to confirm, so an earlier
  // arming is dropped too.
  if (!request || request->device != row.device) {
    f.departure_armed.disarm();
    return;
  }
  if (!f.departure_armed.press(row.device)) return;
  // A pending departure with wc set needs the words box first: this press opens and focuses it,
  // and a later one reaches the countersign call below.
  if (app.pending_depart && app.pending_depart->wc && !app.departure_words_box) {
    app.departure_words_box.emplace(app.hit_ids.next());
    f.words_box_device = row.device;
    app.set_focus(app.departure_words_box->hit_id());
    return;
  }
  if (const auto& countersign = app.dispatch_seams.handle_departure_request) {
    // A request with mode 0 is answered with mode 2; other modes pass through unchanged.
    countersign(app, row.device, request->mode == 0 ? kDepartureDefaultMode : request->mode);
  }
}

// Each press builds a fresh box with a new hit id, filled with the current name, and records the
// device it belongs to.
void press_rename(QorvatApp& app, const FleetPageRow& row) {
  app.device_name_box.reset();
  app.device_name_box.emplace(app.hit_ids.next());
  app.device_name_box->replace_text(row.name);
  app.fleet_page.name_box_device = row.device;
  app.set_focus(app.device_name_box->hit_id());
}

// Release applies only to retired rows, and revoke, reinstate and departure only to active
// siblings. An action that does not fit its row is ignored without a message.
void press_row(QorvatApp& app, vimra::host::HitId action, std::span<const FleetPageRow> rows, const FleetPageRow& row,
               vimra::host::HostCtx& ctx) {
  switch (action) {
    case kFleetBridgeSlot:
      if (const auto& open = app.dispatch_seams.open_bridge_conversation) open(app, row.device);
      break;
    case kFleetNameSlot: copy_to_clipboard(ctx, base::to_hex(base::ByteView(row.device))); break;
    case kFleetReleaseSlot:
      if (row.retired) press_release(app, row);
      break;
    case kFleetRevokeSlot:
    case kFleetReinstateSlot:
      if (acts_as_sibling(row)) press_lock_change(app, rows, row, action == kFleetRevokeSlot);
      break;
    case kFleetDepartureSlot:
      if (acts_as_sibling(row)) press_departure(app, row);
      break;
    case kFleetRenameSlot: press_rename(app, row); break;
    default: break;
  }
}

}  // namespace

// Counts siblings other than the given device that are not in the locked list; this device and
// retired ones are left out.
std::size_t count_other_active_devices(std::span<const FleetPageRow> rows, const DeviceKey& device,
                                       std::span<const DeviceKey> locked) {
  return static_cast<std::size_t>(std::ranges::count_if(rows, [&](const FleetPageRow& r) {
    return acts_as_sibling(r) && r.device != device && std::ranges::find(locked, r.device) == locked.end();
  }));
}

void press_fleet_slot(QorvatApp& app, std::size_t slot, vimra::host::HostCtx& ctx) {
  if (slot == kFleetAddDeviceSlot) {
    start_pairing(app);
    app.needs_redraw = true;
    return;
  }
  // Eight ids per action: row r of action a is a + r, for the first eight rows only.
  const std::size_t r = slot % kFleetRowsWithIds;
  // With eight ids per action, slot 19 gives r = 3 and action 16. This holds only while each
  // action's first slot is a multiple of kFleetRowsWithIds.
  const auto action = static_cast<vimra::host::HitId>(slot - r);
  if (action < kFleetBridgeSlot) return;
  // These two need a live session. Without one the press disarms, so an earlier first press cannot
  // count towards a later one.
  if (!app.live_session && (action == kFleetRevokeSlot || action == kFleetReinstateSlot)) {
    (action == kFleetRevokeSlot ? app.fleet_page.revoke_armed : app.fleet_page.reinstate_armed).disarm();
    app.needs_redraw = true;
    return;
  }
  // The list is rebuilt on each press and held here, so the row reference stays valid while the
  // handler changes app state. It can be shorter than the eight ids, hence the range check.
  const std::vector<FleetPageRow> rows = sync::fleet_page_rows(app);
  if (r >= rows.size()) return;
  press_row(app, action, rows, rows[r], ctx);
  app.needs_redraw = true;
}

// Returns true once a release has ended in any way, and false when none is running or its answer
// has not arrived.
bool take_device_release(QorvatApp& app) {
  if (!app.release_rx) return false;
  std::expected<ReleaseResult, base::RecvError> got = app.release_rx->try_recv();
  if (!got && got.error() == base::RecvError::empty) return false;
  // Cleared before the outcome is read, so that success, failure and a lost worker all leave
  // Release usable again.
  app.release_rx.reset();
  if (!got) return true;  // the worker ended without an answer; a press may retry
  if (!got->outcome) {
    logging::info("FLEET: release failed ({}) \u2014 brand kept", {LogValue::of_text(got->outcome.error())});
    show_notice(app, ui_text(ui_key<344>()).to_string());
  } else {
    logging::info("FLEET: released the brand on {} \u2014 hardware free for a new identity",
                  {LogValue::of_text(got->name)});
    (void)set_setting(app, settings_key::fleet_released(got->device),
                      qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(got->device.begin(), got->device.end())));
    // The release is written to the settings as well as removed from the list in memory. On
    // failure neither happens and the device stays listed as retired.
    std::erase(app.retired_devices, got->device);
    show_notice(app, ui_text(ui_key<343>(got->name)).to_string());
  }
  app.needs_redraw = true;
  return true;
}

}  // namespace qorvat::ui
