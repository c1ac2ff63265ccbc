/*
 * Finds contacts without an avatar in memory and gets one for each, and turns a finished off-grid
 * hash job into the pending off-grid add. Contacts that can be reached are asked directly once,
 * and the pinned fetch takes over if the avatar is still missing after kAvatarAskPatience; the
 * others go to the pinned fetch at once. The record of asks and the cache of storage lookups live
 * in AppState and carry over from one run to the next.
 */
#include "qorvat/app/network_events/late_duties.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/app/fleet/pinned_avatar_fetch.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::app {
namespace {

bool avatar_stored(AppState& app, std::map<CallKey, bool>& cache, const types::Contact& c) {
  if (const auto it = cache.find(c.identity_key); it != cache.end()) return it->second;
  bool stored = false;
  if (app.storage) {
    auto got = app.storage->get(storage::entry_key("avatar", c.identity_key));
    stored = got && got->has_value();
  }
  // A "not stored" answer is cached as well, so a contact without an avatar does not cost a
  // storage read on every run.
  cache.emplace(c.identity_key, stored);
  return stored;
}

}  // namespace

std::vector<AvatarWant> contacts_wanting_avatars(AppState& app) {
  std::vector<AvatarWant> wants;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& c = app.contacts[i];
    if (c.avatar) continue;
    AvatarWant want{.contact = i};
    if (avatar_stored(app, app.avatar_presence_cache, c)) {
      want.kind = AvatarWant::Kind::stored;
    } else if (c.clutch_state == types::ClutchState::Complete && c.pubkey) {
      if (std::optional<sync::BestAddrs> best = sync::contact_best_addrs(c)) {
        want.kind = AvatarWant::Kind::ask;
        want.addr = best->primary;
        want.device = *c.pubkey;
      }
    }
    // A contact that is neither stored nor ready to be asked is still listed, with the default
    // kind.
    wants.push_back(want);
  }
  return wants;
}

void avatar_fetch_duty(AppState& app, StatusCall&) {
  if (std::ranges::all_of(app.contacts, [](const types::Contact& c) { return c.avatar.has_value(); })) return;
  const std::uint64_t now = static_cast<std::uint64_t>(qxd::OrvenTime::now(app.clock()));
  const std::vector<AvatarWant> wants = contacts_wanting_avatars(app);
  for (const AvatarWant& w : wants) {
    if (w.kind != AvatarWant::Kind::ask) {
      sync::spawn_pinned_avatar_fetch(app, w.contact);
      continue;
    }
    const auto asked = std::ranges::find(app.avatar_asks, w.device, &AvatarAsk::device);
    if (asked != app.avatar_asks.end()) {
      // The first comparison guards the unsigned subtraction: if the clock stepped back from 100
      // to 90, the difference would wrap to a huge number and pass for expired patience.
      if (now > asked->asked_at && now - asked->asked_at > kAvatarAskPatience) sync::spawn_pinned_avatar_fetch(app, w.contact);
      continue;
    }
    if (app.peer_port == 0 || !app.network_requests) continue;
    // An ask is recorded only once it can be sent, so a run without a port or channel leaves the
    // contact to be asked by a later one.
    app.avatar_asks.push_back({w.device, now});
    (void)app.network_requests->avatar_request.send(network::status::AvatarRequestSend{w.addr, w.device});
  }
}

void take_add_friend_proof(AppState& app, StatusCall&) {
  if (!app.offgrid_hash) return;
  std::optional<peers::OffGridHashJob> job = app.offgrid_hash->take();
  if (!job) return;
  logging::info("add-friend: proof derived for the off-grid add of {}", {logging::LogValue::of_text(job->handle)});
  app.pending_offgrid = OffGridAdd{std::move(job->handle), job->hash};
  app.offgrid_hash.reset();
}

}  // namespace qorvat::app
