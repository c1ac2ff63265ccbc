/*
 * Runs two background jobs for the fleet: finishing a bound device's add, and fetching devices
 * that are no longer members. Each gathers its inputs from AppState before its thread starts, then
 * sends its answer over a channel and posts kDeviceAddWake. The finishing answer goes to the
 * device-add channel, while the fetch has its own receiver, read by take_retired_rows.
 */
#include "qorvat/app/devices/fleet_device_ops.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "base/event_wake.hpp"
#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/storage/fleet_settings.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/devices/bind_poller.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/fleet_key_jobs.hpp"

namespace qorvat::app::devices {
namespace {

using text::ui_key;
using text::ui_text;

zemk::ZemkEndpoint program_endpoint(service_client::ServiceClients& clients) {
  return clients.endpoint([] { return network::process_time_base().now_ticks(); });
}

// The finishing worker's job with the receiver its outcome comes back on.
struct FinishingRun {
  zemk::RewrapJob job;
  base::Receiver<zemk::RewrapOutcome> outcome;
  base::Sender<zemk::FleetDeviceEvent> results;
};

// The finishing worker: the fan-out grown to the current members, answered
// on the device-add channel as a finished add or a failure.
void finish_on_thread(FinishingRun run) {
  zemk::rewrap_fanout_for_members(std::move(run.job));
  zemk::FleetDeviceEvent event;
  event.kind = zemk::FleetDeviceEvent::Kind::failed;
  // The job ran on this same thread, so its outcome is looked for without waiting. If none was
  // sent, the event stays a failure with a fixed text.
  if (auto outcome = run.outcome.try_recv()) {
    if (outcome->done) {
      event.kind = zemk::FleetDeviceEvent::Kind::rewrapped;
    } else {
      event.text = std::move(outcome->text);
    }
  } else {
    event.text = "the fleet key update gave no answer";
  }
  (void)run.results.send(std::move(event));
}

std::vector<DeviceKey> released_devices(const AppState& app) {
  if (!app.settings) return {};
  return storage::FleetSettings::ids_with_prefix(app.settings->globals, settings_key::fleet_released_prefix);
}

}  // namespace

// Needs a bound device. A second call while the first is running does nothing, because
// device_add_busy stays set until a result is applied.
void finish_device_add(AppState& app) {
  if (app.device_add_busy || !app.device_bound) return;
  app.add_device_status = ui_text(ui_key<306>()).to_string();
  app.device_add_busy = true;
  const std::optional<zemk::Key32> hp = identity_handle_proof(app);
  std::shared_ptr<const zemk::DeviceSigner> keys = app.services->device_keys_handle();
  const auto clients = app.services->service_clients();
  const auto& seed = app.identity.user_identity_seed;
  if (!app.live_session || !hp || !keys || !clients || !seed) return;
  zemk::Key32 handle_seed{};
  std::copy_n(seed->span().begin(), handle_seed.size(), handle_seed.begin());
  auto [done_tx, done_rx] = base::channel<zemk::RewrapOutcome>();
  // The run holds a copy of the current results sender. If end_device_add swaps the channel
  // meanwhile, the worker's late answer goes to the old one and cannot disturb a new add.
  auto run = std::make_shared<FinishingRun>(FinishingRun{
      zemk::RewrapJob{zemk::FleetJobContext{program_endpoint(*clients), *hp, keys->ed25519(), handle_seed,
                                            locked_device_keys(app), app.services->fleet_key_in_flight(),
                                            &app.services->clock()},
                      app.services->fleet_key().get(), ui_text(ui_key<308>()).to_string(), std::move(done_tx)},
      std::move(done_rx), app.device_add_results.tx});
  // The job has been built from the seed by now, so the local copy is wiped.
  handle_seed.fill(0);
  base::EventWake wake = app.event_wake;
  if (!app.thread_starter("", [run, wake] {
        finish_on_thread(std::move(*run));
        base::post_event(wake, kDeviceAddWake);
      })) {
    base::fatal("failed to spawn thread");
  }
}

// Devices that once joined by a genesis or add op but are not members now, in order of first
// joining and without repeats. With genesis A, add B, add C, add B and members A and C, the result
// is B once.
std::vector<DeviceKey> retired_devices_of(std::span<const zemk::FleetOp> chain, std::span<const zemk::Key32> members) {
  std::vector<DeviceKey> out;
  for (const zemk::FleetOp& op : chain) {
    if (op.kind != zemk::FleetOpKind::genesis && op.kind != zemk::FleetOpKind::add) continue;
    if (std::ranges::find(members, op.device) != members.end()) continue;
    if (std::ranges::find(out, op.device) != out.end()) continue;
    out.push_back(op.device);
  }
  return out;
}

// Keeps two cases apart: no stored chain gives an empty list, while a failed fetch or a chain that
// does not fold gives an error text.
RetiredFetch fetch_retired_devices(const zemk::ZemkEndpoint& endpoint, const zemk::Key32& hp, base::Clock& clock) {
  auto chain = zemk::zemk_fleet_get(endpoint, hp, clock);
  if (!chain) return std::unexpected(std::move(chain.error()));
  if (!*chain) return std::vector<DeviceKey>{};
  auto members = zemk::fleet_chain_members(**chain);
  if (!members) return std::unexpected("fleet fold: " + zemk::debug_text(members.error()));
  return retired_devices_of(**chain, *members);
}

void fetch_retired_fleet_rows(AppState& app) {
  tell_screens(app.screen_signals.retired_rows_refetched);
  app.retired_devices.clear();
  // Dropping the old receiver means the answer of an earlier fetch can no longer be taken. If the
  // inputs are missing, it stays unset and take_retired_rows has nothing to read.
  app.retired_rx.reset();
  const std::optional<zemk::Key32> hp = identity_handle_proof(app);
  const auto clients = app.services->service_clients();
  if (!hp || !clients) return;
  auto [tx, rx] = base::channel<RetiredFetch>();
  app.retired_rx = std::move(rx);
  base::EventWake wake = app.event_wake;
  // The thread owns copies of the endpoint, proof and wake, but the clock is a bare pointer into
  // app.services, which must outlive it.
  if (!app.thread_starter("", [endpoint = program_endpoint(*clients), hp = *hp, clock = &app.services->clock(),
                               tx = std::move(tx), wake]() mutable {
        (void)tx.send(fetch_retired_devices(endpoint, hp, *clock));
        base::post_event(wake, kDeviceAddWake);
      })) {
    base::fatal("failed to spawn thread");
  }
}

// Returns true only when there are rows to show, so the caller redraws for nothing else.
bool take_retired_rows(AppState& app) {
  if (!app.retired_rx) return false;
  auto got = app.retired_rx->try_recv();
  // An empty channel means the worker is still busy, so the receiver is kept for the next drain.
  // Any other outcome is final and releases it.
  if (!got && got.error() == base::RecvError::empty) return false;
  app.retired_rx.reset();
  if (!got) return false;  // the worker ended without an answer
  if (!*got) {
    logging::log_record(logging::Level::info, "FLEET: retired fetch failed ({}) \u2014 rows hidden this visit",
                        {logging::LogValue::of_text(got->error())});
    return false;
  }
  const std::vector<DeviceKey> released = released_devices(app);
  // Devices recorded as released in the settings are left out: fetched B and D with D released
  // shows only B. Without settings nothing is filtered.
  std::erase_if(**got, [&](const DeviceKey& k) { return std::ranges::find(released, k) != released.end(); });
  if ((*got)->empty()) return false;
  app.retired_devices = std::move(**got);
  return true;
}

}  // namespace qorvat::app::devices
