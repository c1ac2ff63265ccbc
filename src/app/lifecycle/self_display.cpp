/*
 * Shows our own name and avatar on the contacts that have no remote participant, and starts the
 * fan-out growth that a newly added sibling needs. self_display_step does both in turn, while
 * resume calls settle_self_display alone. The growth job gathers its keys and endpoint on the
 * calling thread and then runs on its own, so nothing starts until all of them are there.
 */
#include "qorvat/app/lifecycle/self_display.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/protocol/pump.hpp"
#include "qorvat/app/app_state.hpp"
#include "zemk/fleet_key_jobs.hpp"

namespace qorvat::app {

void settle_self_display(AppState& app) {
  if (app.services->device_keys() == nullptr || !app.settings) return;
  auto stored = app.settings->get("profile.name");
  if (!stored) return;
  const auto name = (*stored)->as_string();
  if (!name || name->empty()) return;
  const auto own = types::party_id(app.identity, false);
  if (!own) return;
  const base::Bytes* avatar = app.self_avatar ? &app.self_avatar->rgb : nullptr;
  for (types::Contact& c : app.contacts) {
    if (c.sibling || types::remote_participant_count(c, *own) != 0) continue;
    if (c.published_name != *name) c.published_name = *name;
    // The name follows the setting on every call, but the avatar only fills an empty place and
    // does not replace one already set.
    if (avatar != nullptr && !c.avatar) c.avatar = *avatar;
  }
}

void spawn_fanout_grow(AppState& app) {
  auto keys = app.services->device_keys_handle();
  const std::optional<zemk::Key32> hp = identity_handle_proof(app);
  const auto& seed = app.identity.user_identity_seed;
  auto clients = app.services->service_clients();
  if (!keys || !hp || !seed || !clients) return;
  zemk::Key32 handle_seed{};
  std::copy_n(seed->span().begin(), 32, handle_seed.begin());
  zemk::GrowJob job{zemk::FleetJobContext{clients->endpoint([] { return network::process_time_base().now_ticks(); }),
                                          *hp, keys->ed25519(), handle_seed, locked_device_keys(app),
                                          app.services->fleet_key_in_flight(), &app.services->clock()},
                    app.services->fleet_key().get()};
  // std::function needs a copyable callable, so the job is held through a shared pointer and only
  // the pointer is copied. The body moves the job out and must therefore run once.
  auto body = std::make_shared<zemk::GrowJob>(std::move(job));
  if (!app.thread_starter("", [body] { zemk::grow_fanout_job(std::move(*body)); })) base::fatal("failed to spawn thread");
}

void self_display_step(AppState& app) {
  settle_self_display(app);
  // Reads and clears the flag in one step, so one setting of it leads to one growth however often
  // the step runs.
  if (!std::exchange(app.newly_egged_sibling, false)) return;
  logging::log_record(logging::Level::info, "FANOUT: newly egged sibling \u2014 growing so it gets a wrap");
  spawn_fanout_grow(app);
}

}  // namespace qorvat::app
