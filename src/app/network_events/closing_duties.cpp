/*
 * Runs small background duties that need no user action: the timed update check, storing changed
 * contact names, refreshing avatars whose pin changed, and probing chains not yet woven. The
 * contact duties are driven by flags on the contacts, and the name and pin flags are cleared as
 * they are collected, so one change is handled once. Storage writes are posted to the seal worker
 * with copies of the data, so the job does not read the live contact list.
 */
#include "qorvat/app/network_events/closing_duties.hpp"

#include <vector>

#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/network/updates/update_jobs.hpp"
#include "qorvat/storage/contact_save_jobs.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/app/messaging/chain_probe.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/state/update_state.hpp"
#include "yelb/named_lists.hpp"

namespace qorvat::app {

namespace {

constexpr std::int64_t kTicksPerSecond = qxd::OrvenTime::ticks_per_second;

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2 to the 53rd, giving a
// value from 0 up to but not including 1.
double unit_of(std::uint64_t random) { return static_cast<double>(random >> 11) / 9007199254740992.0; }

}  // namespace

std::int64_t first_update_slot(std::int64_t now, std::uint64_t random) {
  // Half a minute plus a random share of another half: with the fixed minute below, the first
  // check falls 90 to 120 seconds from now, and at 90 for a random value of 0.
  const double d = 60.0 * static_cast<double>(kTicksPerSecond) * (0.5 + 0.5 * unit_of(random));
  return now + 60 * kTicksPerSecond + static_cast<std::int64_t>(d);
}

std::int64_t next_update_slot(std::int64_t now, std::uint64_t random) {
  // Two hours plus a random share of two more, on top of the fixed four: later checks lie six to
  // eight hours apart.
  const auto seconds = static_cast<std::int64_t>(14'400.0 * (0.5 + 0.5 * unit_of(random)));
  return now + (4 * 3600 + seconds) * kTicksPerSecond;
}

void run_update_check_schedule(AppState& app, StatusCall&) {
  // The connectivity flag stands for the service being reachable.
  if (!app.online || app.update_in_flight || !updates_auto_on(app)) return;
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  // A release notice makes the poll due at once, whatever the slot; the check
  // it starts answers every notice that came before it.
  const bool noticed = app.manifest_poll_due != 0 && now >= app.manifest_poll_due;
  // A zero slot means none was chosen yet; the first pass only picks one and leaves the check to a
  // later pass.
  if (!noticed && app.next_update_check == 0) {
    app.next_update_check = first_update_slot(now, app.ui_random ? app.ui_random() : 0);
    return;
  }
  if (!noticed && now < app.next_update_check) return;
  app.manifest_poll_due = 0;
  // Notice and slot are both settled before the thread starts, so the next pass does not find the
  // same check due again.
  app.next_update_check = next_update_slot(now, app.ui_random ? app.ui_random() : 0);
  // The job carries only the sender for its events and does not touch the app state from its own
  // thread.
  std::function<void()> check = [events = update_channel_sender(app)] { network::auto_check_job(events); };
  if (!app.thread_starter("update-check", check)) base::fatal("failed to spawn thread");
}

void save_published_names(AppState& app, StatusCall&) {
  // Leaving before any flag is read keeps the changed names marked until there is a storage to
  // write them to.
  if (!app.storage) return;
  std::vector<types::Contact> copies;
  for (types::Contact& c : app.contacts) {
    if (!c.name_changed) continue;
    c.name_changed = false;
    copies.push_back(types::clone_contact(c));
  }
  if (copies.empty()) return;
  (void)app.seal_worker.post(storage::save_contact_worker(app.storage, std::move(copies)));
}

void follow_up_avatar_pins(AppState& app, StatusCall&) {
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (app.contacts[i].pin_changed) changed.push_back(i);
    app.contacts[i].pin_changed = false;
  }
  if (changed.empty()) return;
  app.avatar_presence_cache.clear();
  if (app.storage) {
    std::vector<yelb::ContactListEntry> rows;
    // The list is written as a whole, so it takes in every contact that is not a sibling, not just
    // the changed ones.
    for (const types::Contact& c : app.contacts) {
      if (!c.sibling) rows.push_back({c.identity_signature, c.identity_hash, c.identity_key});
    }
    (void)app.seal_worker.post([vault = app.storage, rows = std::move(rows)] {
      if (auto saved = yelb::save_contact_list(*vault, rows); !saved) {
        logging::info("CONTACT: avatar-pin persist failed: {}",
                      {logging::LogValue::of_text(yelb::yelb_error_fmt(saved.error()))});
      }
    });
  }
  for (std::size_t i : changed) {
    const types::Contact& c = app.contacts[i];
    // The fetched mark and the stored picture belong to the old pin; both go before the new fetch
    // is started.
    app.pinned_avatars_fetched.erase(c.identity_hash);
    if (app.storage) (void)app.storage->delete_entry(storage::entry_key(storage::entry_names::avatar, c.identity_key));
    if (app.spawners.spawn_fanout_fetch) app.spawners.spawn_fanout_fetch(app, i);
  }
  // One push after the loop covers all changed pins.
  sync::spawn_fleet_push(app);
}

void probe_unwoven_chains(AppState& app, StatusCall&) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    // Leaves out siblings, contacts offline or without a complete clutch, chains already woven,
    // and those whose probe has gone out, so that a waiting contact is not probed on each pass.
    const types::Contact& c = app.contacts[i];
    if (c.sibling || !c.online || c.clutch_state != types::ClutchState::Complete || c.chain_woven ||
        c.weave_probe.probe_sent) {
      continue;
    }
    send_chain_probe(app, i);
    on_chain_probe(app, i);
  }
}

}  // namespace qorvat::app
