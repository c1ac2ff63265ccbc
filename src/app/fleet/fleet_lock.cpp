/*
 * Turns the lock markers in the fleet settings into this device's behaviour.
 * apply_fleet_lock_state reads the locked set and first checks whether it names this device, in
 * which case the session is dropped and nothing else is done. Otherwise it trusts unlocked
 * siblings again, clears unlock markers that the other members have acknowledged, and last locks
 * out newly listed siblings. Contacts are touched only where their state differs from the set, so
 * a repeated call with unchanged settings does not lock or unlock them again.
 */
#include "qorvat/app/fleet/fleet_lock.hpp"

#include <algorithm>
#include <string_view>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/storage/reboot_capsule.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/eras/heavy_weave_batch.hpp"
#include "qorvat/app/launch/launch_flow.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using Id32 = std::array<std::uint8_t, 32>;

constexpr std::string_view kLockPrefix = kFleetLockPrefix;

using logging::info;

// Accepts 64 hex digits in either case, the text form of a 32-byte id.
bool hex_id(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

bool holds(const std::vector<Id32>& ids, const Id32& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Clears the session on disk and in memory, the identity seeds, the peer rows and the fleet member
// keys, then returns to the launch screen. Resetting live_session also keeps
// apply_fleet_lock_state from coming here again until there is a new session.
void self_lock(AppState& app) {
  info("SELF-LOCK: this device is in the fleet-locked set \u2014 going dark (session cleared; re-type handle to unlock)");
  if (app.session_file.forget) app.session_file.forget();
  // The reboot capsule would attest the locked device again at its next start.
  if (auto vault = app.services->device_vault()) (void)vault->delete_device(storage::kRebootCapsuleEntry);
  app.live_session.reset();
  app.identity.user_identity_seed.reset();
  app.identity.seed_key.reset();
  if (app.peer_store) app.peer_store->lock().rows().clear();
  app.phonebook_loaded = false;
  app.fleet_member_keys.clear();
  app.published_addr.reset();
  show_launch(app, LaunchStatus::Idle);
  tell_screens(app.screen_signals.launch_handle_wanted);
}

// With `locked` true this picks a sibling that is in the set but not yet locked out; with false,
// one that is locked out but no longer in the set. A sibling without a public key is never picked,
// as it cannot be matched.
bool settles(const types::Contact& c, bool locked, const std::vector<Id32>& set) {
  return c.sibling && c.pubkey && c.locked_out != locked && holds(set, *c.pubkey) == locked;
}

// Sibling contacts whose lock state differs from `locked`'s get it, each logged
// and saved; whether any did. A lock-out renews every friendship's keys first.
bool settle_siblings(AppState& app, bool locked, const std::vector<Id32>& set) {
  // The batch is armed only when a sibling is about to change, so a set that was already applied
  // does not renew the keys again.
  if (locked && std::ranges::any_of(app.contacts, [&](const types::Contact& c) { return settles(c, true, set); })) {
    arm_heavy_weave_batch(app, "a device was revoked");
  }
  bool any = false;
  for (types::Contact& c : app.contacts) {
    if (!settles(c, locked, set)) continue;
    info(locked ? "FLEET: {} is LOCKED OUT \u2014 frames refused, key rotating away"
                : "FLEET: {} is UNLOCKED \u2014 the fleet trusts it again",
         {LogValue::of_text(base::to_hex(base::ByteView(*c.pubkey).first(4)))});
    c.locked_out = locked;
    (void)app::era::save_contact_now(app, c);
    any = true;
  }
  // One rebuild after the loop covers all the changed contacts.
  if (any) rebuild_sibling_device_table(app);
  return any;
}

// An unlocked device whose unlock every other member of our fleet has
// acknowledged leaves no markers behind; whether any were cleared.
bool clear_acknowledged_unlocks(AppState& app) {
  const std::vector<Id32> members = app.fleet_member_keys;
  bool cleared = false;
  for (const Id32& device : fleet_unlock_marker_ids(app)) {
    std::size_t acknowledgers = 0;
    bool all = true;
    for (const Id32& member : members) {
      // The unlocked device's own acknowledgement is not asked for. With members A, B and C and an
      // unlock of A, the markers of B and C are needed and acknowledgers ends at 2.
      if (member == device) continue;
      ++acknowledgers;
      if (!app.settings->get(settings_key::fleet_unlockack(device, member))) all = false;
    }
    // With no other member `all` stays true without a single acknowledgement, so the count is
    // checked as well.
    if (!all || acknowledgers == 0) continue;
    const std::int64_t now = qxd::OrvenTime::now(app.clock());
    const std::string acks = std::string(settings_key::fleet_unlockack_prefix) + base::to_hex(device) + ".";
    // The keys are gathered before the first tombstone is written, so the rows are not changed
    // while they are being walked.
    std::vector<std::string> keys = {settings_key::fleet_locked(device)};
    for (const storage::GlobalsRow& row : app.settings->globals) {
      if (!row.tombstone && row.key.starts_with(acks)) keys.push_back(row.key);
    }
    for (const std::string& key : keys) (void)app.settings->tombstone(key, now);
    info("FLEET: unlock of {} acknowledged by all {} member(s) \u2014 markers cleared",
         {LogValue::of_text(base::to_hex(base::ByteView(device).first(4))), LogValue::of_unsigned(acknowledgers)});
    cleared = true;
  }
  if (cleared) persist_settings(app);
  return cleared;
}

}  // namespace

// Rows whose key does not end in a well-formed id are dropped before the prefix lookup. Without a
// settings store the result is empty, which callers must not take for "nobody is locked".
std::vector<Id32> locked_device_keys(const AppState& app) {
  if (!app.settings) return {};
  std::vector<storage::GlobalsRow> markers;
  for (const storage::GlobalsRow& row : app.settings->globals) {
    if (row.key.starts_with(kLockPrefix) && hex_id(std::string_view(row.key).substr(kLockPrefix.size()))) {
      markers.push_back(row);
    }
  }
  return storage::FleetSettings::ids_with_prefix(markers, kLockPrefix);
}

// Lists the devices whose lock row is still live but no longer holds a lock value.
std::vector<Id32> fleet_unlock_marker_ids(const AppState& app) {
  if (!app.settings) return {};
  std::vector<Id32> out;
  for (const storage::GlobalsRow& row : app.settings->globals) {
    if (row.tombstone || !row.key.starts_with(kLockPrefix)) continue;
    const std::string_view hex = std::string_view(row.key).substr(kLockPrefix.size());
    if (!hex_id(hex)) continue;
    const base::Bytes* held = row.value.kind() == qxd::Kind::ke ? row.value.bytes_payload() : nullptr;
    // A 32-byte `ke` payload is skipped here; a value of another kind or length counts as an
    // unlock marker.
    if (held != nullptr && held->size() == 32) continue;
    auto bytes = base::from_hex(hex);
    if (!bytes || bytes->size() != 32) continue;
    Id32 id{};
    std::copy(bytes->begin(), bytes->end(), id.begin());
    // Hex in upper and lower case can give two row keys for one id, so duplicates are dropped
    // after decoding.
    if (!holds(out, id)) out.push_back(id);
  }
  return out;
}

bool apply_fleet_lock_state(AppState& app) {
  // Without the store the markers are unknown, not absent: nobody is trusted again.
  if (!app.settings) return false;
  if (app.reassign_ceremony_owner) app.reassign_ceremony_owner(app, "locked set");
  const std::vector<Id32> locked = locked_device_keys(app);
  const zemk::DeviceSigner* keys = app.services->device_keys();
  // Our own lock ends the pass, because the sibling work below has no place in a session that was
  // just cleared.
  if (app.live_session && keys != nullptr && holds(locked, keys->ed25519_public_key())) {
    self_lock(app);
    return true;
  }
  // Each result gets its own variable so that all three steps run; chaining the calls with ||
  // would skip the later ones after the first true.
  const bool unlocked = settle_siblings(app, false, locked);
  const bool acknowledged = clear_acknowledged_unlocks(app);
  const bool locked_out = settle_siblings(app, true, locked);
  return unlocked || acknowledged || locked_out;
}

}  // namespace qorvat::app
