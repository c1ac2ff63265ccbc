/*
 * Decides which device of the fleet drives the ceremony with each friend, and moves the role when
 * the recorded owner is no longer live. gather_fleet_liveness takes one snapshot of locks,
 * siblings and members, and is_live_fleet_device judges devices against it.
 * reassign_ceremony_owner then gives orphaned friendships to the lowest live device key, so
 * devices that see the same fleet reach the same choice without talking. Rounds lost to another
 * device are reset, and friendships taken over here are stamped, saved and pushed to the fleet.
 */
#include "qorvat/app/ceremony/ceremony_owner.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;
using types::Id32;

bool in_keys(std::span<const Id32> keys, const Id32& key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); }

}  // namespace

// Any one of these marks is enough; a round with none of them has nothing to discard.
bool round_parked(const types::CeremonyRound& r) {
  return r.keypairs || r.offer_sent || !r.slots.empty() || r.ceremony_id;
}

FleetLiveness gather_fleet_liveness(const AppState& app) {
  FleetLiveness f;
  f.locked = locked_device_keys(app);
  f.siblings = types::fleet_sibling_devices(app.contacts);
  for (const types::Contact& c : app.contacts) {
    // Lockouts have two sources, the app's locked key list and the flag on a sibling contact. A
    // flagged sibling without a pubkey cannot be matched by key, so it is left out.
    if (c.sibling && c.locked_out && c.pubkey) f.locked_out.push_back(*c.pubkey);
  }
  f.fold_members.assign(app.fleet_member_keys.begin(), app.fleet_member_keys.end());
  return f;
}

// The order of the tests matters. A lock beats everything, even for our own device; after that we
// count as live without any membership or presence check.
bool is_live_fleet_device(const Id32& device, const Id32& ours, const FleetLiveness& fleet) {
  if (in_keys(fleet.locked, device) || in_keys(fleet.locked_out, device)) return false;
  if (device == ours) return true;
  const auto sibling = std::find_if(fleet.siblings.begin(), fleet.siblings.end(),
                                    [&](const types::SiblingDevice& s) { return s.device_key == device; });
  // When the member list is known it alone decides who belongs. While it is empty, a device has to
  // be a known sibling instead.
  if (!fleet.fold_members.empty() ? !in_keys(fleet.fold_members, device) : sibling == fleet.siblings.end()) return false;
  // Presence counts only once it has been heard: a sibling heard and now offline is not live, but
  // one never heard from is taken as live.
  if (sibling != fleet.siblings.end() && sibling->presence_heard) return sibling->online;
  return true;
}

void reassign_ceremony_owner(AppState& app, std::string_view reason) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr) return;
  const Id32 ours = keys->ed25519_public_key();
  const FleetLiveness fleet = gather_fleet_liveness(app);
  std::vector<Id32> candidates = fleet.fold_members;
  if (candidates.empty()) {
    candidates.push_back(ours);
    for (const types::SiblingDevice& s : fleet.siblings) candidates.push_back(s.device_key);
  }
  std::optional<Id32> lowest;
  for (const Id32& d : candidates) {
    if (is_live_fleet_device(d, ours, fleet) && (!lowest || d < *lowest)) lowest = d;
  }
  // If no candidate is live, this device becomes the fallback.
  const Id32 fallback = lowest.value_or(ours);
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  std::size_t moved = 0, taken = 0, discarded = 0;
  std::vector<std::size_t> to_save;
  // Most friendships share one owner: its verdict is asked once in a row.
  std::optional<Id32> asked;
  bool asked_live = false;
  const auto live = [&](const Id32& device) {
    if (!asked || *asked != device) {
      // The fleet snapshot does not change during the loop, so a remembered verdict stays valid
      // for the whole run.
      asked = device;
      asked_live = is_live_fleet_device(device, ours, fleet);
    }
    return asked_live;
  };
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    types::Contact& c = app.contacts[i];
    if (c.sibling) continue;
    const bool owner_live = c.ceremony_owner && live(*c.ceremony_owner);
    const Id32 owner = owner_live ? *c.ceremony_owner : fallback;
    // A live owner is kept, and so is one that equals the fallback. A contact with no owner always
    // goes on and gets the fallback.
    if (c.ceremony_owner && owner == *c.ceremony_owner) continue;
    // Only unfinished rounds are dropped, and only if another device will drive them; completed
    // contacts just change owner.
    if (owner != ours && c.clutch_state != types::ClutchState::Complete && round_parked(c.round)) {
      info("CLUTCH \u00a74.2: discarding our round for {} \u2014 the fleet's ceremony owner is {}",
           {LogValue::of_text(ceremony_label(c)), hex4(owner)});
      reset_round(app, c);
      ++discarded;
    }
    const std::optional<Id32> previous = c.ceremony_owner;
    c.ceremony_owner = owner;
    ++moved;
    // A move to another device changes only the owner field here. The stamp, the cleared
    // owner_woven and the save are for friendships this device takes, since roster_updated is what
    // ownership_gate reads as the age of a claim.
    if (owner != ours) continue;
    c.roster_updated = now;
    c.owner_woven = false;
    to_save.push_back(i);
    info("CLUTCH \u00a74.2: taking the ball for {} \u2014 its claimant {} is not live",
         {LogValue::of_text(ceremony_label(c)), previous ? hex4(*previous) : LogValue::of_text("none")});
    ++taken;
  }
  if (!to_save.empty()) {
    // A fleet's worth of friendships may change hands at once: their records
    // are written on the contacts-save worker, whose order a later save keeps.
    std::vector<types::Contact> copies;
    copies.reserve(to_save.size());
    for (std::size_t i : to_save) copies.push_back(app.contacts[i]);
    app::era::spawn_contacts_save(app, std::move(copies));
    sync::spawn_fleet_push(app);
  }
  if (moved == 0) return;
  info("ERA: ceremony owner moved for {} friendship(s) ({}) \u2014 fallback {}{}, {} taken over here, {} parked round(s) "
       "discarded",
       {LogValue::of_unsigned(moved), LogValue::of_text(std::string(reason)), hex4(fallback),
        LogValue::of_text(fallback == ours ? " (this device)" : ""), LogValue::of_unsigned(taken),
        LogValue::of_unsigned(discarded)});
}

}  // namespace qorvat::app
