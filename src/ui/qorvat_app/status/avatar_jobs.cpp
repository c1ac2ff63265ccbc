/*
 * Connects the avatar library's network jobs to the application: start-up sync, republishing the
 * name, rotating the pin, recovering our own picture, fetching a contact's and publishing a picked
 * one. fill_avatar_jobs puts a starter into each hook that is still empty. The starters read what
 * they need from the application on the calling thread and move it into a closure, so the thread
 * bodies do not read AppState. Pictures from sync, recovery and fetches come back through report,
 * which queues them and wakes the event loop. Apart from picking, a starter that lacks something
 * it needs returns without starting a thread.
 */
#include "qorvat/ui/qorvat_app/status/avatar_jobs.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/fatal.hpp"
#include "qorvat/attachments/avatar_pick.hpp"
#include "qorvat/avatar/avatar_jobs.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/app/ceremony/ceremony_adoption.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/fleet/pinned_avatar_fetch.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/lifecycle/census_probes.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

using Key32 = std::array<std::uint8_t, 32>;

// Where the jobs' requests go, while the service's clients are set.
std::optional<avatar::AvatarService> avatar_service(const app::AppState& app) {
  auto clients = app.services->service_clients();
  if (!clients) return std::nullopt;
  // The callback asks the time base on each call, so requests do not share one fixed time.
  avatar::AvatarService service{clients->endpoint([] { return network::process_time_base().now_ticks(); })};
  service.clock = &app.services->clock();
  // A null decoder leaves the service's default in place.
  if (app.avatar_decoder != nullptr) service.decoder = app.avatar_decoder;
  return service;
}

// This device as it publishes: its keys, our identity seed and handle proof.
std::optional<avatar::AvatarOwner> avatar_owner(const app::AppState& app) {
  const zemk::DeviceSigner* device = app.services->device_keys();
  const std::optional<Key32> seed = app::identity_seed_copy(app);
  const std::optional<Key32> hp = app::identity_handle_proof(app);
  // All three parts are required; with any of them missing there is no owner, and the callers do
  // nothing.
  if (device == nullptr || !seed || !hp) return std::nullopt;
  return avatar::AvatarOwner{*device, *seed, *hp};
}

std::optional<std::string> display_name(const app::AppState& app) {
  auto name = app::setting_text(app::loaded_settings(app), app::settings_key::profile_name);
  // An empty setting counts as no name: "" gives nullopt, "Addy" gives "Addy".
  if (name && name->empty()) return std::nullopt;
  return name;
}

void report(base::Sender<app::AvatarReport>& results, const base::EventWake& wake, std::optional<avatar::Avatar> picture,
            std::optional<std::string> name, std::optional<Key32> peer) {
  app::AvatarReport r;
  // A missing picture is sent as a failure instead of being dropped, so the name and peer still
  // arrive.
  if (picture) r.pixels = std::move(*picture);
  else r.pixels = std::unexpected(avatar::AvatarFailure{});
  // Empty for our own avatar; a contact's fetch puts the contact's id here.
  r.peer = peer;
  r.name = std::move(name);
  (void)results.send(std::move(r));
  // Posted after the send, so the woken loop finds the report already queued.
  base::post_event(wake, app::kWakeEvent);
}

void start(app::AppState& app, std::string name, std::function<void()> body) {
  // A thread that cannot be started is treated as fatal, so the callers have no result to check.
  if (!app.thread_starter(std::move(name), std::move(body))) base::fatal("failed to spawn thread");
}

// The start-up sync, when the vault is open, the session holds this device's
// keys, the handle proof is known and "profile.avatar_pin" holds 64 bytes.
void start_avatar_sync(app::AppState& app) {
  const std::optional<app::AvatarPin> pin = app::profile_avatar_pin(app);
  auto service = avatar_service(app);
  auto owner = avatar_owner(app);
  // The service and owner are optionals that the closure dereferences below, so this check has to
  // come first.
  if (!app.storage || !app.live_session || !pin || !service || !owner || !app.worker_channels) return;
  // The name is read now, on the calling thread; a change made while the sync runs is not seen by
  // it.
  start(app, "avatar-sync",
        [service = *service, owner = *owner, pin = *pin, name = display_name(app), vault = app.storage,
         results = app.worker_channels->avatars.tx, wake = app.event_wake]() mutable {
          auto record = avatar::startup_avatar_sync(service, owner, pin, name, *vault);
          // No record means no report and no wake. The empty peer marks the picture as our own.
          if (record) report(results, wake, std::move(record->picture), std::move(record->name), std::nullopt);
        });
}

void start_republish(app::AppState& app, const app::AvatarPin& pin) {
  auto service = avatar_service(app);
  auto owner = avatar_owner(app);
  if (!app.storage || !service || !owner) return;
  start(app, "avatar-name", [service = *service, owner = *owner, pin, name = display_name(app), vault = app.storage] {
    avatar::republish_avatar_name(service, owner, pin, name, *vault);
  });
}

void start_rotation(app::AppState& app, app::AvatarPinRotation rotation) {
  auto service = avatar_service(app);
  const std::optional<Key32> hp = app::identity_handle_proof(app);
  // The body dereferences the vault and the old pin without looking again, so a rotation lacking
  // either has to stop here.
  if (!service || !hp || !rotation.keys || !rotation.vault || !rotation.old_pin) return;
  // Keys and seed come from the rotation itself, not from the application's current state; only
  // the handle proof is read from the application. The empty seed is filled by the next line.
  avatar::AvatarOwner owner{*rotation.keys, {}, *hp};
  std::ranges::copy(rotation.identity_seed.span(), owner.identity_seed.begin());
  // The body travels as a std::function, which must be copyable. Holding the rotation through a
  // shared_ptr meets that even if the rotation itself can only be moved.
  start(app, "avatar-rotate",
        [service = *service, owner = std::move(owner), rotation = std::make_shared<app::AvatarPinRotation>(std::move(rotation))] {
          avatar::rotate_avatar_pin(service, owner, rotation->new_pin, *rotation->old_pin, rotation->name,
                                    *rotation->vault);
        });
}

void start_recovery(app::AppState& app, std::shared_ptr<yelb::DeviceVault> vault, const Key32& seed,
                    const app::AvatarPin& pin) {
  auto service = avatar_service(app);
  // Uses the vault it was handed and not app.storage, so it can run before the application has
  // storage set.
  if (!service || !vault || !app.worker_channels) return;
  start(app, "avatar-recover",
        [service = *service, vault = std::move(vault), seed, pin, results = app.worker_channels->avatars.tx,
         wake = app.event_wake]() mutable {
          auto record = avatar::recover_own_avatar(service, seed, pin, *vault);
          if (record) report(results, wake, std::move(record->picture), std::move(record->name), std::nullopt);
        });
}

// The pinned fetch's body, on the starter's thread.
void fetch_pinned(const std::shared_ptr<services::Services>& services, avatar::Av1Decoder* decoder,
                  app::sync::PinnedAvatarFetch job) {
  auto clients = services->service_clients();
  // Ends without a report, so the receiver hears nothing of a fetch that had no clients or no
  // vault.
  if (!clients || !job.vault) return;
  avatar::AvatarService service{clients->endpoint([] { return network::process_time_base().now_ticks(); })};
  service.clock = &services->clock();
  if (decoder != nullptr) service.decoder = decoder;
  avatar::ContactAvatarJob fetch{job.party_key, job.pin, job.party_key, std::nullopt};
  // Without a pair address, fanout stays empty and the fetch has only the party key and pin to go
  // by.
  if (job.pair_address) {
    fetch.fanout.emplace();
    std::ranges::copy(job.pair_address->span(), fetch.fanout->begin());
  }
  avatar::ContactAvatarRecord record = avatar::fetch_contact_avatar(service, fetch, *job.vault);
  // Unlike our own recovery, this reports every time the fetch returns; a fetch without a picture
  // arrives as a failure with the contact's id.
  report(job.results, job.wake, std::move(record.picture), std::move(record.name), record.contact_id);
}

// The scoped publish's readers: the fleet key, then each friend's fan-out
// address that can be computed.
std::vector<Key32> avatar_readers(app::AppState& app) {
  std::vector<Key32> readers;
  if (auto fleet = app::sync::load_fleet_key(app)) {
    Key32 k{};
    std::ranges::copy(fleet->span(), k.begin());
    readers.push_back(k);
  }
  const zemk::DeviceSigner* device = app.services->device_keys();
  // Without a session, storage or device keys no pair address can be computed, so the list holds
  // the fleet key at most.
  if (!app.live_session || !app.storage || device == nullptr) return readers;
  for (const types::Contact& c : app.contacts) {
    // Siblings get no entry of their own, and a contact without a public key gives nothing to
    // compute an address from. With a fleet key and three contacts, one a sibling and one lacking
    // a key, there are at most two readers.
    if (c.sibling || !c.pubkey) continue;
    if (auto pair = app::fanout_pair_address(device->ed25519_public_key(), *c.pubkey, *app.storage)) {
      Key32 k{};
      std::ranges::copy(pair->span(), k.begin());
      readers.push_back(k);
    }
  }
  return readers;
}

void start_pick(app::AppState& app, attachments::PickedAvatarJob job, base::Sender<base::Bytes> shown) {
  auto service = avatar_service(app);
  if (!service) service.emplace();  // no service: the upload fails after the vault copy is saved
  // Gathered before the thread starts, because this walks the contact list. A contact added later
  // is not among this upload's readers.
  job.readers = avatar_readers(app);
  start(app, "avatar-picker",
        [service = *service, job = std::make_shared<attachments::PickedAvatarJob>(std::move(job)), vault = app.storage,
         shown = std::move(shown), wake = app.event_wake]() mutable {
          // The callback hands the pixels to the screen's channel and then wakes the loop, so the
          // picture can be shown without going through report.
          attachments::process_picked_avatar(service, std::move(*job), *vault, [&](base::Bytes pixels) {
            (void)shown.send(std::move(pixels));
            base::post_event(wake, app::kWakeEvent);
          });
        });
}

}  // namespace

void fill_avatar_jobs(QorvatApp& app) {
  // This hook and the other two that capture the application by reference need it to stay at the
  // same address for as long as they can be called.
  if (!app.launch_starters.avatar_sync) app.launch_starters.avatar_sync = [&app] { start_avatar_sync(app); };
  if (!app.spawners.avatar_republish) app.spawners.avatar_republish = start_republish;
  if (!app.spawners.avatar_reupload) {
    app.spawners.avatar_reupload = [&app](app::AvatarPinRotation r) { start_rotation(app, std::move(r)); };
  }
  if (!app.spawners.avatar_pick) app.spawners.avatar_pick = start_pick;
  if (!app.clutch_starters.own_avatar_recovery) {
    app.clutch_starters.own_avatar_recovery = [&app](std::shared_ptr<yelb::DeviceVault> vault, Key32 seed,
                                                     app::AvatarPin pin) {
      start_recovery(app, std::move(vault), seed, pin);
    };
  }
  // The resume's start without a vault copy: our avatar recovered from the wall
  // of our pin, on the resume's own thread.
  if (!app.spawners.avatar_pin_publish && app.worker_channels) {
    // Runs on the thread that spawn_avatar_pin_publish starts, so it does the work directly and
    // does not go through start.
    app.spawners.avatar_pin_publish = [services = app.services, results = app.worker_channels->avatars.tx,
                                       wake = app.event_wake, decoder = app.avatar_decoder](
                                          const base::Secret<32>& seed, const app::AvatarPin& pin) mutable {
      auto clients = services->service_clients();
      // Clients and vault are looked up when the hook runs, not when it is filled, so a vault
      // opened in between is found.
      std::shared_ptr<yelb::DeviceVault> vault = services->device_vault();
      if (!clients || !vault) return;
      avatar::AvatarService service{clients->endpoint([] { return network::process_time_base().now_ticks(); })};
      service.clock = &services->clock();
      if (decoder != nullptr) service.decoder = decoder;
      auto record = avatar::recover_own_avatar(service, seed.span(), pin, *vault);
      if (record) report(results, wake, std::move(record->picture), std::move(record->name), std::nullopt);
    };
  }
  if (!app.fleet_seams.pinned_avatar_fetch) {
    // The decoder is taken as it is at this moment; one set on the application later does not
    // reach this hook.
    app.fleet_seams.pinned_avatar_fetch = [services = app.services, decoder = app.avatar_decoder](
                                              app::sync::PinnedAvatarFetch job) {
      fetch_pinned(services, decoder, std::move(job));
    };
  }
}

}  // namespace qorvat::ui
