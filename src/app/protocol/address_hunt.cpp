// Contacts that need an address: the peer-store harvest, the hunt with its
// back-off, and the seed registry resolve with its answer.

#include "qorvat/app/protocol/address_hunt.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/lifecycle/spawners.hpp"
#include "qorvat/app/reach/contact_reach.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using Monotonic = base::Clock::Monotonic;
using namespace std::chrono_literals;

// The wait doubles with each hunt counted: 15 s at 0, 30 s at 1, 120 s at 3. From 7 on it stays at
// 15 * 128 = 1920 s, which is 32 minutes.
constexpr auto kBackoffStep = 15s;
constexpr std::uint32_t kBackoffMaxExponent = 7;
constexpr auto kHarvestEvery = 1s;

// At least `every` whole seconds since `last`; a `last` after `now` is not.
bool hunt_waited(const std::optional<Monotonic>& last, Monotonic now, std::chrono::seconds every) {
  // No earlier time means due at once. The cast drops fractions, so 14.9 s counts as 14 and a 15 s
  // wait is not yet over.
  return !last || (*last <= now && std::chrono::duration_cast<std::chrono::seconds>(now - *last) >= every);
}

network::PhonebookEntry peer_entry_of(const network::zemk::StoredPeer& row) {
  const network::wire::PeerRecord& r = row.record;
  std::optional<network::SocketAddr> lan;
  // The record's LAN address carries no port of its own, so it is paired with the port of the
  // public address.
  if (r.lan) lan = network::SocketAddr{*r.lan, r.addr.port, 0, 0};
  return network::PhonebookEntry{r.addr, r.handle_proof, r.device_key, lan};
}

// The keys one pick asks for of a contact, within the budget left.
std::vector<AdoptKey> seed_pick_keys(const types::Contact& c, std::size_t& budget) {
  std::vector<AdoptKey> keys;
  auto take = [&](const AdoptKey& k) {
    // The budget is shared by reference across all contacts of one resolve, so a key spends it
    // only when it is really added. A device key that also appears among the fleet members costs
    // one unit, not two.
    if (budget == 0 || std::ranges::find(keys, k) != keys.end()) return;
    keys.push_back(k);
    --budget;
  };
  for (const AdoptKey& k : sync::contact_device_keys(c)) take(k);
  for (const AdoptKey& k : c.fleet_members) take(k);
  return keys;
}

}  // namespace

bool contact_needs_address(AppState& app, const types::Contact& c) {
  const std::optional<types::Id32> pid = types::party_id(app.identity, c.sibling);
  if (!pid || types::remote_participant_count(c, *pid) == 0) return false;
  // Two separate cases need an address: a Pending contact without any IP, and below it a Complete
  // contact that is online but has no validated path.
  if (!c.ip && c.clutch_state == types::ClutchState::Pending) return true;
  return !sync::has_validated_path(c) && c.online && c.clutch_state == types::ClutchState::Complete;
}

bool any_contact_needs_address(AppState& app) {
  return std::ranges::any_of(app.contacts, [&](const types::Contact& c) { return contact_needs_address(app, c); });
}

// The count is capped before the shift. It grows with every hunt, and a shift by 32 or more would
// be undefined for a 32-bit value.
std::chrono::seconds address_backoff(std::uint32_t n) { return kBackoffStep * (1u << std::min(n, kBackoffMaxExponent)); }

bool address_hunt_due(const AppState& app, bool needed, Monotonic now) {
  return needed && hunt_waited(app.address_hunted_at, now, address_backoff(app.address_hunts));
}

void harvest_peer_store(AppState& app, bool needed, Monotonic now) {
  if (!needed || !hunt_waited(app.peers_harvested_at, now, kHarvestEvery)) return;
  // Stamped before the store is read, so a missing or empty store also uses up this second's turn.
  app.peers_harvested_at = now;
  std::vector<network::zemk::StoredPeer> recent;
  if (app.peer_store) recent = network::zemk::peer_store_recent(*app.peer_store);
  if (!recent.empty()) {
    const AdoptionIndex index(app.contacts);
    std::uint64_t changed = 0;
    for (const network::zemk::StoredPeer& row : recent) {
      changed += adopt_phonebook_entries(app.contacts, index, peer_entry_of(row), EntrySource::peer_store, true);
    }
    // Only a real change restarts the back-off. With the count at 0, the next hunt is due 15 s
    // after the last one instead of up to 32 minutes.
    if (changed > 0) {
      app.address_hunts = 0;
      run_network_tick(app, std::nullopt);
    }
  }
  // Outside the non-empty branch on purpose of the count: when the recent peers fall from 4 to 0,
  // the phonebook must still be marked dirty.
  if (recent.size() != app.recent_peer_count) {
    app.recent_peer_count = recent.size();
    app.phonebook_dirty = true;
  }
}

void address_hunt(AppState& app, Monotonic now) {
  // Time and count are set before any work, so a hunt that finds nothing to send still backs off.
  // Starting from 0, the first hunt leaves the count at 1 and the next is due 30 s later.
  app.address_hunted_at = now;
  ++app.address_hunts;
  logging::info("ZEMK: a Pending contact has no address \u2014 gossiping reachable peers + resolving from the seed "
                "registry");
  if (app.lookup.query && app.lookup.query->handle_proof()) {
    for (const types::Contact& c : app.contacts) {
      // A full queue drops the address: the UI thread never waits here.
      if (sync::has_validated_path(c)) (void)app.lookup.query->gossip_address(c.validated_path->addr);
    }
  }
  spawn_seed_resolve(app);
}

void spawn_seed_resolve(AppState& app) {
  // The stored receiver doubles as the in-flight mark: while it is set, no second lookup starts.
  // The empty check also keeps the modulo below from dividing by zero.
  if (app.seed_resolve_reply || app.contacts.empty()) return;
  const std::size_t n = app.contacts.size();
  // The cursor outlives changes to the contact list, so it is reduced by the present size before
  // use.
  const std::size_t start = static_cast<std::size_t>(app.seed_resolve_cursor % n);
  std::size_t budget = kSeedResolveKeyBudget;
  std::vector<network::SeedLookupJob> jobs;
  std::size_t next = 0;  // one past the last contact processed, counted from `start`
  for (std::size_t j = 0; j < n; ++j) {
    const types::Contact& c = app.contacts[(start + j) % n];
    if (sync::has_validated_path(c)) continue;
    if (budget == 0) break;
    // Contacts skipped for having a path don't move this by themselves. With 5 contacts, start 3
    // and the budget spent at j = 2, next is 3 and the cursor becomes (3 + 3) % 5 = 1, so the next
    // resolve goes on with contacts not reached this time.
    next = j + 1;
    std::vector<AdoptKey> keys = seed_pick_keys(c, budget);
    if (!keys.empty()) jobs.push_back(network::SeedLookupJob{c.identity_hash, std::move(keys)});
  }
  app.seed_resolve_cursor = (start + next) % n;
  if (jobs.empty() || !app.phonebook_seams.seed_lookup_task) return;
  auto [tx, rx] = base::channel<std::vector<network::PhonebookEntry>>();
  // The receiver is in place before the task gets the sender, so the in-flight mark already holds
  // when the task runs.
  app.seed_resolve_reply.emplace(std::move(rx));
  app.phonebook_seams.seed_lookup_task(std::move(jobs), std::move(tx));
}

bool take_seed_resolve(AppState& app) {
  if (!app.seed_resolve_reply) return false;
  auto answer = app.seed_resolve_reply->try_recv();
  if (!answer) {
    // A closed channel means the task ended without an answer; clearing the mark lets a later hunt
    // ask again. With any other error the receiver stays and is polled on the next call.
    if (answer.error() == base::RecvError::closed) app.seed_resolve_reply.reset();
    return false;
  }
  app.seed_resolve_reply.reset();
  const AdoptionIndex index(app.contacts);
  std::uint64_t changed = 0;
  for (const network::PhonebookEntry& e : *answer) {
    changed += adopt_phonebook_entries(app.contacts, index, e, EntrySource::registry, false);
  }
  if (changed == 0) return false;
  logging::info("PHONEBOOK: resolved {} device endpoint(s) from the seed registry \u2014 punching",
                {LogValue::of_unsigned(changed)});
  run_network_tick(app, std::nullopt);
  return true;
}

}  // namespace qorvat::app
