// The program's own starters of the fleet's background work.

#include "qorvat/app/launch/program_starters.hpp"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "base/fatal.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/app/fleet/roster_pull_result.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/device_lock_worker.hpp"
#include "qorvat/app/fleet/fleet_key_sync.hpp"
#include "qorvat/app/fleet/join_start.hpp"
#include "zemk/fleet_extend.hpp"

namespace qorvat::app {
namespace {

// The lock or unlock of `device` on a thread of its own, signed by this device.
void start_device_lock_worker(AppState& app, const network::Key32& hp, const network::Key32& device, bool lock) {
  // Both are taken on the calling thread, before the worker exists. Without service clients or
  // device keys there is nothing to send or sign with, and the request ends silently.
  auto clients = app.services->service_clients();
  std::shared_ptr<const zemk::DeviceSigner> keys = app.services->device_keys_handle();
  if (!clients || !keys) return;
  // The job sits behind a shared_ptr so that the thread body can be copied, as a std::function
  // needs. The worker moves the job out, so the body may run once. The job holds a plain pointer
  // to the services' clock, which must outlive the worker.
  auto job = std::make_shared<sync::DeviceLockJob>(sync::DeviceLockJob{
      lock, hp, device, base::Secret<32>(keys->ed25519().seed()), keys,
      clients->endpoint([] { return network::process_time_base().now_ticks(); }), &app.services->clock()});
  // A starter that returns false is fatal, so a lock is not dropped unnoticed.
  if (!app.thread_starter(lock ? "fleet-lock" : "fleet-unlock",
                          [job] { sync::device_lock_push_worker(std::move(*job)); })) {
    base::fatal("failed to spawn thread");
  }
}

}  // namespace

// Fills the starters that are still empty, so one installed earlier, such as a test's, stays in
// place. The closures keep a reference to app, which must outlive them.
void fill_program_starters(AppState& app) {
  LaunchStarters& s = app.launch_starters;
  if (!s.fleet_lock_push) {
    s.fleet_lock_push = [&app](const network::Key32& hp, const network::Key32& device) {
      start_device_lock_worker(app, hp, device, true);
    };
  }
  if (!s.fleet_unlock_push) {
    s.fleet_unlock_push = [&app](const network::Key32& hp, const network::Key32& device) {
      start_device_lock_worker(app, hp, device, false);
    };
  }
  if (!s.fleet_key_sync) s.fleet_key_sync = [&app] { sync::start_fleet_key_sync(app); };
  if (!s.join_by_pairing) {
    s.join_by_pairing = [&app](base::Sender<JoinResult> results, std::shared_ptr<std::atomic<bool>> cancel,
                               std::string handle, std::optional<network::SessionRoots> hint) {
      sync::start_join_worker(app, app.handle_hasher, std::move(results), std::move(cancel), std::move(handle),
                              std::move(hint));
    };
  }
  if (!s.fleet_subscription) {
    s.fleet_subscription = [&app](base::Sender<FleetEvent> events, std::shared_ptr<std::atomic<bool>> stop,
                                  base::EventWake wake) {
      start_fleet_subscription(app, std::move(events), std::move(stop), std::move(wake));
    };
  }
  if (!s.join_confirmation) {
    s.join_confirmation = [&app](base::Sender<JoinResult> results, JoinResult bound) {
      sync::start_join_confirmation(app, std::move(results), std::move(bound));
    };
  }
  fill_roster_pull_seam(app);
  if (!s.declare_key_bundle) {
    // On a thread of its own, over the service's clients as they are when it starts.
    s.declare_key_bundle = [&app](std::shared_ptr<const zemk::DeviceSigner> keys, const network::Key32& handle_hash) {
      auto clients = app.services->service_clients();
      if (!clients || !keys) return;
      // The aliasing shared_ptr points at what full_keys() returns while sharing ownership of the
      // signer, so the signer stays alive for as long as the job holds the keys.
      zemk::DeclareJob job{clients->endpoint([] { return network::process_time_base().now_ticks(); }),
                           std::shared_ptr<const zemk::DeviceKeys>(keys, keys->full_keys()), handle_hash};
      // The job is a move_only_function, which a copyable thread body cannot hold directly;
      // through the shared_ptr, copies of the body share one job.
      auto run = std::make_shared<std::move_only_function<void()>>(zemk::declare_key_bundle_job(std::move(job)));
      if (!app.thread_starter("fleet-declare", [run] { (*run)(); })) base::fatal("failed to spawn thread");
    };
  }
}

}  // namespace qorvat::app
