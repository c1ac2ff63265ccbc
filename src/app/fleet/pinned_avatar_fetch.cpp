/*
 * Starts at most one background avatar fetch per contact identity, provided there is something to
 * fetch with: a pair address derived from this device's key and the contact's, or an identity
 * signature that is not all zero.
 */
#include "qorvat/app/fleet/pinned_avatar_fetch.hpp"

#include <algorithm>
#include <utility>

#include "base/fatal.hpp"
#include "qorvat/app/ceremony/ceremony_adoption.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app::sync {

void spawn_pinned_avatar_fetch(AppState& app, std::size_t contact) {
  if (contact >= app.contacts.size()) return;
  const types::Contact& c = app.contacts[contact];
  if (!c.pubkey) return;
  if (app.pinned_avatars_fetched.contains(c.identity_hash)) return;
  if (!app.storage || !app.worker_channels) return;
  std::optional<base::Secret<32>> pair;
  if (const zemk::DeviceSigner* device = app.services->device_keys()) {
    pair = fanout_pair_address(device->ed25519_public_key(), *c.pubkey, *app.storage);
  }
  const bool pinned = std::ranges::any_of(c.identity_signature, [](std::uint8_t b) { return b != 0; });
  if (!pair && !pinned) return;  // nothing to fetch
  // Marked before the thread starts, so a repeated call for the same identity stops at the
  // contains check. The earlier returns leave no mark, so a contact without a key yet can be tried
  // again later.
  app.pinned_avatars_fetched.insert(c.identity_hash);

  auto job = std::make_shared<PinnedAvatarFetch>(PinnedAvatarFetch{
      app.worker_channels->avatars.tx, c.identity_hash, c.identity_key, c.identity_signature, std::move(pair), app.storage,
      app.event_wake});
  // The fetch's body is the avatar code's; until it is there the run only counts.
  const auto& body = app.fleet_seams.pinned_avatar_fetch;
  if (!body) return;
  if (!app.thread_starter("", [job, body] { body(std::move(*job)); })) base::fatal("failed to spawn thread");
}

}  // namespace qorvat::app::sync
