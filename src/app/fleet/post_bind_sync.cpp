/*
 * Establishes the fleet key on a background thread after a bind, then caches it and pushes the
 * roster again under it. start_post_bind_key_sync copies everything the run needs out of the app
 * into a PostBindSync, and post_bind_key_sync works from that job alone. Failures of the sync, the
 * cache and the push are logged and not retried here.
 */
#include "qorvat/app/fleet/post_bind_sync.hpp"

#include <utility>

#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/fleet_key_sync.hpp"
#include "service_client/service_clients.hpp"
#include "yelb/error.hpp"
#include "zemk/fleet_key.hpp"

namespace qorvat::app::sync {
namespace {

using logging::info;
using logging::LogValue;

void keep_and_repush(PostBindSync& job, const ::zemk::FleetKey& key) {
  // A failed cache write is only logged: the key still goes to the in-memory holder and is still
  // used for the push.
  if (auto stored = ::zemk::FleetKeyStore(*job.vault, job.entry_name).put_key(key); !stored) {
    info("FLEET: fleet key cache failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(stored.error()))});
  }
  if (job.holder) job.holder->set(key);
  info("FLEET: fleet key synced from fan-out (post-bind)");
  if (!job.roster) return;
  auto pushed = ::zemk::push_fleet_state(job.endpoint, job.hp, job.keys->ed25519(), key.span(), *job.roster,
                                         std::move(job.settings), *job.clock, job.keys.get());
  if (pushed) {
    info("FLEET: roster re-pushed under rotated epoch ({} entr(ies))", {LogValue::of_unsigned(job.roster->size())});
  } else {
    info("FLEET: roster re-push failed: {}", {LogValue::of_text(pushed.error().text())});
  }
}

}  // namespace

void post_bind_key_sync(PostBindSync job) {
  if (job.keys && job.vault) {
    std::array<std::uint8_t, 32> seed{};
    std::copy_n(job.handle_seed.data(), seed.size(), seed.begin());
    const ::zemk::EstablishRequest request{job.hp,           &job.keys->ed25519(), seed, job.vault.get(),
                                           job.entry_name,   job.local_state,      job.carry, job.locked_out};
    // A plain array does not clear itself, so this copy of the seed is wiped as soon as the
    // request has been built from it.
    base::wipe(seed.data(), seed.size());
    auto key = ::zemk::establish_fleet_mint(job.endpoint, request, *job.clock);
    if (!key) {
      info("FLEET: post-bind key sync failed: {}", {LogValue::of_text(key.error())});
    } else if (*key) {
      // A sync can succeed and still bring no key; then nothing is stored and no roster is pushed.
      keep_and_repush(job, **key);
    }
  }
  // The handle seed wipes itself as the job goes.
}

void start_post_bind_key_sync(AppState& app, std::vector<::zemk::RosterRow> roster) {
  const std::optional<network::Key32> hp = identity_handle_proof(app);
  auto keys = app.services->device_keys_handle();
  auto clients = app.services->service_clients();
  const auto& seed = app.identity.user_identity_seed;
  if (!app.storage || !app.live_session || !hp || !keys || !clients || !seed) return;

  PostBindSync job;
  job.endpoint = clients->endpoint([] { return network::process_time_base().now_ticks(); });
  job.hp = *hp;
  job.keys = std::move(keys);
  job.handle_seed = *seed;
  job.locked_out = locked_device_keys(app);
  job.vault = app.storage;
  job.holder = app.services->fleet_key_holder();
  // Copied here because the same roster is moved into job.roster further down; swapping the two
  // would leave local_state with an emptied list. An empty roster leaves job.roster unset, which
  // makes keep_and_repush stop once the key is held.
  job.local_state.roster = roster;
  if (app.settings) {
    job.local_state.globals = app.settings->globals;
    job.local_state.devices = app.settings->devices;
    job.settings = ::zemk::LocalSettings{app.settings->globals, app.settings->devices};
  }
  job.carry = holds_a_friend(app, hp);
  if (!roster.empty()) job.roster = std::move(roster);
  job.clock = &app.services->clock();
  auto body = std::make_shared<PostBindSync>(std::move(job));
  // job.clock is a bare pointer obtained from services, so the thread body carries its own copy of
  // the services handle.
  if (!app.thread_starter("", [body, services = app.services] { post_bind_key_sync(std::move(*body)); })) {
    base::fatal("failed to spawn thread");
  }
}

}  // namespace qorvat::app::sync
