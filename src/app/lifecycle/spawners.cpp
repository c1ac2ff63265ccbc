/*
 * Starts background work through hooks in app.spawners, doing nothing where a hook is not set.
 * Most of the code picks the next contact for key generation: a call first passes a short time
 * gate, then may turn one due heavy weave into a Pending ceremony, then chooses a single contact.
 * Only one generation runs at a time, marked by keygen_in_flight, so the choice has to be made
 * again by later calls. Friends can be held back until siblings have been heard from.
 */
#include "qorvat/app/lifecycle/spawners.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "logging/log.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/types/ceremony_record.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qxd/orven_time.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;

// 300 seconds in Orven ticks: no key generation within this after a round hold.
constexpr std::int64_t kRoundHoldTicks = 300 * qxd::OrvenTime::ticks_per_second;
// Calls closer together than this return early: after one at 0 ms, a call at 249 ms does nothing
// and one at 250 ms goes through.
constexpr auto kKeygenGate = std::chrono::milliseconds(250);

// This device may run the contact's ceremony: no live device of our fleet owns it.
bool may_act_for(const types::Contact& c, const DeviceKey& ours, std::span<const types::SiblingDevice> siblings) {
  return !types::ceremony_owned_elsewhere(c, ours, siblings);
}

// Without a party id of our own for the contact's kind the answer is no, as the participants can't
// be told from us.
bool has_remote_party(AppState& app, const types::Contact& c) {
  const std::optional<types::Id32> own = types::party_id(app.identity, c.sibling);
  return own && types::remote_participant_count(c, *own) != 0;
}

// Some sibling we have not heard from yet (of our folded fleet, when we know it) holds friends' keygens back.
bool fleet_first_holds(const AppState& app) {
  // Locked-out siblings don't count, or a device that can no longer answer would hold friends back
  // for good. Once the member keys are known, a sibling without a matching pubkey doesn't count
  // either.
  return std::ranges::any_of(app.contacts, [&](const types::Contact& s) {
    if (!s.sibling || s.locked_out || s.presence_heard) return false;
    if (app.fleet_member_keys.empty()) return true;
    return s.pubkey && std::ranges::find(app.fleet_member_keys, *s.pubkey) != app.fleet_member_keys.end();
  });
}

std::string eight_hex(std::uint32_t v) {
  // Eight digits and the terminating zero. 0x2a comes out as 0000002a.
  char out[9];
  std::snprintf(out, sizeof out, "%08x", v);
  return out;
}

// A friend whose heavy weave is due starts over as Pending with its held era
// noted, so the next ceremony weaves it in.
void take_due_heavy_weave(AppState& app, const DeviceKey& ours, std::span<const types::SiblingDevice> siblings) {
  // Without a seal the epoch counts as 0, and then only a due value of 1 can pass below. A weave
  // due at 5 waits at epoch 4 and goes at 5.
  const std::uint64_t epoch = app.fleet_epoch_seal ? app.fleet_epoch_seal->epoch : 0;
  auto due = std::ranges::find_if(app.contacts, [&](const types::Contact& c) {
    return !c.sibling && c.era_weave_due != 0 && (c.era_weave_due <= epoch || c.era_weave_due == 1) &&
           c.clutch_state == types::ClutchState::Complete && !c.keygen_in_flight && c.consent && !c.locked_out &&
           may_act_for(c, ours, siblings);
  });
  if (due == app.contacts.end()) return;
  types::Contact& c = *due;
  const types::FriendshipChains* chains = c.friendship_id ? chains_of_friendship(app, *c.friendship_id) : nullptr;
  const std::optional<std::uint32_t> tag = chains ? types::era_tag(*chains) : std::nullopt;
  if (tag) {
    // The prior is noted after the reset, so the reset can't wipe it. The chains belong to
    // app.friendships and not to the contact, so the pointer is still good here.
    types::reset_ceremony_state(c);
    c.era_prior = types::EraPrior{*tag, chains->era_index};
    info("ERA: heavy weave armed for {} from era#{} ({}) \u2014 a full CLUTCH with the prior woven in (due at epoch "
         "{}, now {})",
         {LogValue::of_text(ceremony_label(c)), LogValue::of_unsigned(chains->era_index), LogValue::of_text(eight_hex(*tag)),
          LogValue::of_unsigned(c.era_weave_due), LogValue::of_unsigned(epoch)});
  } else {
    info("ERA: heavy weave for {} has no era to weave from \u2014 dropped", {LogValue::of_text(ceremony_label(c))});
  }
  // Cleared in both cases, or a contact with no era to weave from would be found again on each
  // pass and block those behind it.
  c.era_weave_due = 0;
  (void)era::save_contact_now(app, c);
}

}  // namespace

// True means a thread was started, not that the pin was published. Callers use false to keep the
// seed for another try.
bool spawn_avatar_pin_publish(AppState& app, const base::Secret<32>& identity_seed) {
  if (!app.spawners.avatar_pin_publish || !app.storage) return false;
  const std::optional<AvatarPin> pin = profile_avatar_pin(app);
  if (!pin) return false;
  return app.thread_starter("avatar-pin", [publish = app.spawners.avatar_pin_publish, identity_seed, pin = *pin] {
    publish(identity_seed, pin);
  });
}

void spawn_next_pending_keygen(AppState& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr) return;
  const auto now = app.clock().monotonic_now();
  if (app.keygen_gate_at && now - *app.keygen_gate_at < kKeygenGate) return;  // a future mark counts as young
  // Marked before anything is chosen, so a call that starts nothing also holds off the next one.
  app.keygen_gate_at = now;
  if (app.reassign_ceremony_owner) app.reassign_ceremony_owner(app, "keygen pickup");
  // Comes after the owner reassignment, which therefore still happens while a key generation is
  // running.
  if (std::ranges::any_of(app.contacts, [](const types::Contact& c) { return c.keygen_in_flight; })) return;
  const std::int64_t wall = qxd::OrvenTime::now(app.clock());
  const DeviceKey ours = keys->ed25519_public_key();
  const std::vector<types::SiblingDevice> siblings = types::fleet_sibling_devices(app.contacts);
  take_due_heavy_weave(app, ours, siblings);

  const bool gate = fleet_first_holds(app);
  auto chosen = std::ranges::find_if(app.contacts, [&](const types::Contact& c) {
    if (!has_remote_party(app, c)) return false;
    // Siblings pass the gate, since they are what it waits for, and so does a friend with an era
    // prior, whose ceremony is a heavy weave.
    if (gate && !c.sibling && !c.era_prior) return false;
    if (c.clutch_state != types::ClutchState::Pending || (!c.sibling && !c.consent)) return false;
    if (c.round.keypairs || c.keygen_in_flight || c.locked_out || c.yielded) return false;
    // A hold set 299 seconds ago still blocks the contact, one set 300 seconds ago does not.
    if (c.round_hold && wall - *c.round_hold < kRoundHoldTicks) return false;
    return c.sibling || may_act_for(c, ours, siblings);
  });
  if (!gate && app.fleet_first_announced) {
    app.fleet_first_announced = false;
    info("CLUTCH: fleet-first gate released \u2014 every sibling probed");
  }
  if (chosen != app.contacts.end()) {
    if (!has_remote_party(app, *chosen) || !app.spawners.clutch_keygen) return;
    // Raised before the hook is called, so the contact is already marked when the work starts. The
    // hook must not add or remove contacts, because chosen is used again for the handle.
    chosen->keygen_in_flight = true;
    info("CLUTCH: spawning keygen for Pending contact (serialized, one at a time)");
    chosen->keygen_handle = app.spawners.clutch_keygen(chosen->id);
    return;
  }
  if (!gate || app.fleet_first_announced) return;
  const auto held = std::ranges::count_if(app.contacts, [&](const types::Contact& c) {
    return !c.sibling && has_remote_party(app, c) && c.clutch_state == types::ClutchState::Pending && !c.round.keypairs;
  });
  // With nobody held the flag stays down, so the line is still logged when a friend is held later.
  if (held == 0) return;
  info("CLUTCH: fleet-first \u2014 holding {} friend keygen(s) until every sibling is probed (chains may replicate "
       "instead)",
       {LogValue::of_unsigned(static_cast<std::uint64_t>(held))});
  app.fleet_first_announced = true;
}

void run_network_tick(AppState& app, std::optional<std::size_t> contact) {
  if (app.spawners.network_tick) app.spawners.network_tick(app, contact);
}

}  // namespace qorvat::app
