// The one fleet push slot: gathering a push on the UI thread, its thread, and
// the tick's look at its completion.

#include "qorvat/app/fleet/fleet_push.hpp"

#include <memory>
#include <unordered_set>

#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/types/id32_hash.hpp"
#include "zemk/fstate_sync.hpp"

namespace qorvat::app::sync {
namespace {

using logging::info;
using logging::LogValue;

// The user event a finished push wakes the UI loop with.
constexpr std::uint32_t kPushDoneEvent = 4;

// Everything a push needs, by value: the thread shares nothing with the UI
// thread but the immutable device keys, the services (for their clock) and
// the completion channel. The fleet key is wiped when the job goes.
struct FleetPushJob {
  // Decides only how the outcome is logged; the upload itself is the same call for both kinds.
  FleetPushKind kind = FleetPushKind::roster;
  service_client::ZemkEndpoint endpoint;
  ::zemk::Key32 hp{};
  // Shared ownership keeps the signer alive until the thread is through with it, whatever the app
  // does meanwhile.
  std::shared_ptr<const ::zemk::DeviceSigner> keys;
  ::zemk::FleetKey fleet_key;
  std::vector<::zemk::RosterRow> roster;
  std::optional<::zemk::LocalSettings> settings;
  // push_fleet_state takes the clock by reference, so the services that own it must live as long
  // as the job.
  std::shared_ptr<services::Services> services;
  base::Sender<bool> done;
  base::EventWake wake;
};

// A roster push logs only its failure, while a settings push logs each outcome. Stage::upload
// means that the write itself failed; another stage is logged as a failed pull, where nothing was
// pushed.
void log_outcome(FleetPushKind kind, const std::expected<void, ::zemk::FleetPushError>& pushed) {
  using Stage = ::zemk::FleetPushError::Stage;
  if (kind == FleetPushKind::roster) {
    if (!pushed) info("FLEET: roster push failed: {}", {LogValue::of_text(pushed.error().text())});
    return;
  }
  if (pushed) {
    info("SETTINGS: pushed to the fleet slot");
  } else if (pushed.error().stage == Stage::upload) {
    info("SETTINGS: push failed: {}", {LogValue::of_text(pushed.error().cause)});
  } else {
    info("SETTINGS: push skipped \xE2\x80\x94 pull failed ({}), so the merge base is unknown; pushing now would "
         "overwrite the fleet's roster",
         {LogValue::of_text(pushed.error().cause)});
  }
}

// Takes the job by value, so the fleet key and the other copies go away when this returns.
void run_fleet_push(FleetPushJob job) {
  const auto pushed = ::zemk::push_fleet_state(job.endpoint, job.hp, job.keys->ed25519(), job.fleet_key.span(),
                                               job.roster, std::move(job.settings), job.services->clock(),
                                               job.keys.get());
  log_outcome(job.kind, pushed);
  (void)job.done.send(pushed.has_value());
  // Posted after the result is sent, so that the woken UI loop finds it in the channel.
  base::post_event(job.wake, kPushDoneEvent);
}

}  // namespace

void program_fleet_push(AppState& app) { start_fleet_push(app, FleetPushKind::roster); }

// Builds one row for each contact that is not a sibling, then a tombstone for each removed one, so
// that a removal reaches the other devices instead of looking like a missing row.
std::vector<::zemk::RosterRow> collect_fleet_roster(const AppState& app) {
  std::vector<::zemk::RosterRow> rows;
  rows.reserve(app.contacts.size() + app.booted_contacts.size());
  std::unordered_set<types::Id32, types::Id32Hash> friends;
  friends.reserve(app.contacts.size());
  for (const types::Contact& c : app.contacts) {
    if (c.sibling) continue;
    ::zemk::RosterRow row;
    row.proof = c.identity_hash;  // the merge keys rows by the handle proof
    row.party = c.identity_key;
    if (c.pubkey) row.device = *c.pubkey;
    if (c.ceremony_owner) row.owner = *c.ceremony_owner;
    row.pin = c.identity_signature;
    row.added = c.added;
    row.updated = c.roster_updated;
    // Either the chain or the owner being woven is enough for the row to count as woven.
    row.woven = c.chain_woven || c.owner_woven;
    row.trust = c.trust_level;
    row.name = c.published_name;
    rows.push_back(std::move(row));
    friends.insert(c.identity_hash);
  }
  // A friend removed and added again is listed once, as the friend.
  for (const storage::BootedRow& booted : app.booted_contacts) {
    // If hash H is in both lists, the live row from the first loop stands and no tombstone is
    // added for it.
    if (friends.contains(booted.hp)) continue;
    ::zemk::RosterRow row;
    row.proof = booted.hp;
    row.party = booted.pid;
    row.updated = booted.at;
    row.tombstone = true;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Starts a push if the slot is free, otherwise notes that another is wanted. It gathers all its
// input on the calling thread, and gives up without a retry of its own when something is missing.
void start_fleet_push(AppState& app, FleetPushKind kind) {
  const bool settings_push = kind == FleetPushKind::settings;
  if (app.fleet_push_done) {
    app.fleet_push_again = true;
    // A settings request sticks: if roster, settings and roster requests arrive during one push, a
    // single settings push follows.
    app.fleet_push_again_settings = app.fleet_push_again_settings || settings_push;
    return;
  }
  if (settings_push && !app.settings) return;
  std::vector<::zemk::RosterRow> roster = collect_fleet_roster(app);
  // A roster push with no rows has nothing to say, but a settings push goes on even when there are
  // no friends.
  if (!settings_push && roster.empty()) return;

  const std::optional<network::Key32> hp = identity_handle_proof(app);
  auto keys = app.services->device_keys_handle();
  std::optional<::zemk::FleetKey> fleet_key = load_fleet_key(app);
  auto clients = app.services->service_clients();
  if (!hp || !keys || !fleet_key || !clients) {
    if (settings_push) {
      info("SETTINGS: push skipped \xE2\x80\x94 hp/keypair/fleet key not ready yet (will re-push when settled)");
    }
    return;  // the copied fleet key is wiped as it goes
  }

  auto [done_tx, done_rx] = base::channel<bool>();
  // The values are positional and must follow the field order of FleetPushJob. The settings start
  // out empty and are filled in below.
  FleetPushJob job{kind,
                   clients->endpoint([] { return network::process_time_base().now_ticks(); }),
                   *hp,
                   std::move(keys),
                   std::move(*fleet_key),
                   std::move(roster),
                   std::nullopt,
                   app.services,
                   std::move(done_tx),
                   app.event_wake};
  // A roster push carries the settings too whenever the store is loaded, so `kind` does not decide
  // what is sent.
  if (app.settings) job.settings = ::zemk::LocalSettings{app.settings->globals, app.settings->devices};
  // Holding the receiver is what marks the slot as taken, so it is stored before the thread
  // starts.
  app.fleet_push_done = std::move(done_rx);
  auto body = std::make_shared<FleetPushJob>(std::move(job));
  if (!app.thread_starter("fleet-push", [body] { run_fleet_push(std::move(*body)); })) {
    base::fatal("failed to spawn thread");
  }
}

// Called from the tick: returns true once for each finished push, whether it succeeded or failed,
// and starts the follow-up if one was asked for.
bool take_fleet_push_completion(AppState& app) {
  if (!app.fleet_push_done) return false;
  // Empty means that the push is still running. A closed channel counts as finished, so the slot
  // is not held forever by a thread that ended without a result.
  if (auto got = app.fleet_push_done->try_recv(); !got && got.error() == base::RecvError::empty) return false;
  app.fleet_push_done.reset();
  if (app.fleet_push_again) {
    // The flags are read and cleared before the restart, because that start may set them again for
    // a later push.
    const bool settings_push = app.fleet_push_again_settings;
    app.fleet_push_again = false;
    app.fleet_push_again_settings = false;
    if (settings_push) {
      start_fleet_push(app, FleetPushKind::settings);
    } else {
      // Goes through the seam, so nothing happens here when none is installed.
      spawn_fleet_push(app);
    }
  }
  return true;
}

}  // namespace qorvat::app::sync
