/*
 * Starts background work through the hooks in app.spawners and does nothing where a hook is empty.
 * Key generation is serialized: spawn_next_pending_keygen marks the first eligible contact as in
 * flight and returns, and while that mark stands further calls start nothing. It therefore has to
 * be called again after the mark is cleared for the next contact to get its turn.
 */
#include "qorvat/ui/qorvat_app/spawners.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/sibling_devices.hpp"

namespace qorvat::ui {
namespace {

// This device may run the ceremony: nobody owns it, we do, or its owner has not
// woven it and is none of our sibling devices.
bool may_act_for(const QorvatApp& app, const types::Contact& c, const DeviceKey& ours) {
  if (!c.ceremony_owner || *c.ceremony_owner == ours) return true;
  if (c.owner_woven) return false;
  // One match among any sibling's keys refuses the ceremony. With an unwoven owner K, siblings
  // holding A and B give true; siblings holding A and K give false.
  return std::none_of(app.contacts.begin(), app.contacts.end(), [&](const types::Contact& s) {
    if (!s.sibling) return false;
    const std::vector<DeviceKey> devices = sibling_device_keys(s);
    return std::find(devices.begin(), devices.end(), *c.ceremony_owner) != devices.end();
  });
}

}  // namespace

bool spawn_avatar_pin_publish(QorvatApp& app, const base::Secret<32>& identity_seed) {
  if (!app.spawners.avatar_pin_publish || !app.storage) return false;
  const std::optional<AvatarPin> pin = profile_avatar_pin(app);
  if (!pin) return false;
  // Seed and pin are captured by value because the thread can outlive the caller's references.
  return app.thread_starter("avatar-pin", [publish = app.spawners.avatar_pin_publish, identity_seed, pin = *pin] {
    publish(identity_seed, pin);
  });
}

void spawn_next_pending_keygen(QorvatApp& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr || !app.spawners.clutch_keygen) return;
  if (std::any_of(app.contacts.begin(), app.contacts.end(), [](const types::Contact& c) { return c.keygen_in_flight; })) {
    return;
  }
  const DeviceKey ours = keys->ed25519_public_key();
  for (types::Contact& c : app.contacts) {
    auto own = types::party_id(app.identity, c.sibling);
    if (!own || types::remote_participant_count(c, *own) == 0) continue;
    // A sibling needs no consent, but a lockout stops siblings and friends alike.
    if (c.clutch_state != types::ClutchState::Pending || (!c.sibling && !c.consent) || c.locked_out) continue;
    if (!c.sibling && !may_act_for(app, c, ours)) continue;
    // Set before the hook runs, so a nested call would already stop at the in-flight check.
    c.keygen_in_flight = true;
    logging::log_record(logging::Level::info, "CLUTCH: spawning keygen for Pending contact (serialized, one at a time)");
    c.keygen_handle = app.spawners.clutch_keygen(c.id);
    return;
  }
}

void network_tick(QorvatApp& app, std::optional<std::size_t> contact) {
  if (app.spawners.network_tick) app.spawners.network_tick(app, contact);
}

}  // namespace qorvat::ui
