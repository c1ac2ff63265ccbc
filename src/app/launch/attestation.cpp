// An attestation's success: the identity installed, the armed fleet operations,
// the fleet's background work, the merges and the Ready screen.

#include "qorvat/app/launch/attestation.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/session/loaders.hpp"
#include "qorvat/session/sibling_loader.hpp"
#include "qorvat/network/zemk/phonebook_client/binding_party.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/launch/unattended_switch.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/lifecycle/session_vault.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "zemk/fleet_key.hpp"
#include "zove/words.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;
using text::ui_key;
using text::ui_text;

constexpr std::uint8_t kRosterPullAttempts = 8;

std::string words_reversed(network::Key32 key) {
  std::reverse(key.begin(), key.end());
  return zove::words_from_bytes(key);
}

void subscribe_fleet_events(AppState& app) {
  if (app.fleet_events) return;
  if (!app.live_session && !(app.lookup.query && app.lookup.query->handle_proof())) return;
  auto [tx, rx] = base::channel<FleetEvent>();
  app.fleet_events.emplace(std::move(rx));
  app.fleet_events_stop = std::make_shared<std::atomic<bool>>(false);
  if (app.launch_starters.fleet_subscription) {
    app.launch_starters.fleet_subscription(std::move(tx), app.fleet_events_stop, app.event_wake);
  }
  info("FLEET: event subscription started (fstate/fleet/friendship push)");
}

// The armed lock-out and unlock are consumed: applied when the identity that
// armed them attested, else discarded.
void finish_armed_operations(AppState& app, const network::Key32& hash) {
  if (std::optional<ArmedDeviceOp> op = std::exchange(app.armed_lockout, std::nullopt)) {
    if (op->handle_hash != hash) {
      info("FLEET: armed lock-out of {} DISCARDED \u2014 a different identity attested", {LogValue::of_text(op->label)});
    } else {
      set_fleet_locked(app, op->device);
      info("FLEET: {} locked out \u2014 handle confirmed, key rotating away", {LogValue::of_text(op->label)});
      show_notice(app, ui_text(ui_key<346>(op->label)).to_string());
    }
  }
  if (std::optional<ArmedDeviceOp> op = std::exchange(app.armed_unlock, std::nullopt)) {
    if (op->handle_hash != hash) {
      info("FLEET: armed unlock of {} DISCARDED \u2014 a different identity attested", {LogValue::of_text(op->label)});
    } else {
      info("FLEET: {} unlock confirmed \u2014 clearing the worker verdict + fleet marker", {LogValue::of_text(op->label)});
      (void)set_setting(app, settings_key::fleet_locked(op->device), qxd::QxdType::u0(false));
      apply_fleet_lock_state(app);
      spawn_fleet_unlock_push(app, op->device);
      settle_fleet_lock_markers(app);
      show_notice(app, ui_text(ui_key<345>(op->label)).to_string());
    }
  }
  if (app.settings) {
    for (const network::Key32& device : locked_device_keys(app)) spawn_fleet_lock_push(app, device);
  }
  for (const network::Key32& device : fleet_unlock_marker_ids(app)) spawn_fleet_unlock_push(app, device);
}

void write_binding_marker(AppState& app, const network::Key32& hash) {
  auto vault = app.services->device_vault();
  if (!vault) return;
  if (auto written = vault->put_device(network::kBindingPartyEntry, network::binding_marker(hash)); !written) {
    info("BINDING: marker write failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(written.error()))});
  }
}

void bind_storage(AppState& app) {
  if (!app.live_session || app.services->device_keys() == nullptr) return;
  const VaultBinder binder = app.vault_binder ? app.vault_binder : default_vault_binder(app.services);
  VaultOpenResult bound = binder(app.live_session->parts[kIdentitySeedPart], app.live_session->parts[kIdentityBindingPart],
                                 vault_device_id(app));
  if (!bound) {
    info("STORAGE: init failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(bound.error()))});
    app.storage_degraded = true;
    return;
  }
  app.storage = std::move(*bound);
  hold_identity_store(app, app.storage, *app.live_session);
}

void take_recovered_fleet_key(AppState& app) {
  std::optional<base::Secret<32>> key = std::exchange(app.pending_fleet_key, std::nullopt);
  if (!key) return;
  app.fleet_key_recovered = true;
  if (app.storage && app.live_session) {
    // Where the rest of the program reads the fleet key from.
    if (auto stored = zemk::FleetKeyStore(*app.storage, "fleet_key").put_key(*key); !stored) {
      info("FLEET: fleet key store failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(stored.error()))});
    }
    app.services->fleet_key().set(*key);
  }
  info("FLEET: stored fleet key recovered during pairing");
}

void load_local_siblings(AppState& app, const network::Key32& hash) {
  const std::shared_ptr<yelb::DeviceVault> vault = app.storage;
  if (std::none_of(app.contacts.begin(), app.contacts.end(), [](const types::Contact& c) { return c.sibling; })) {
    std::vector<types::Contact> siblings = session::load_siblings_and_contact_states(*vault, hash, app.clock());
    if (!siblings.empty()) {
      info("SIBLING: loaded {} sibling(s) from local vault on attest", {LogValue::of_unsigned(siblings.size())});
      std::vector<types::Id32> ids;
      for (const types::Contact& c : siblings) {
        if (c.friendship_id) ids.push_back(*c.friendship_id);
      }
      for (auto& [id, chains] : session::load_friendships(ids, *vault, app.clock())) {
        auto have = std::find_if(app.friendships.begin(), app.friendships.end(), [&](const auto& f) { return f.first == id; });
        if (have == app.friendships.end()) app.friendships.emplace_back(id, std::move(chains));
      }
      app.contacts.insert(app.contacts.end(), std::make_move_iterator(siblings.begin()),
                          std::make_move_iterator(siblings.end()));
      rebuild_sibling_device_table(app);
    }
  }
  if (app.fleet_refresh) app.fleet_refresh({hash});
}

}  // namespace

void on_attested(AppState& app, const network::AttestedLoad& load, bool from_launch) {
  const network::Key32& hash = load.handle_proof;
  tell_screens(app.screen_signals.text_field, TextField::handle, FieldAsk::empty);
  if (app.lookup.query) app.lookup.query->record_handle_proof(hash);
  spawn_avatar_sync(app);
  subscribe_fleet_events(app);
  info("attestation success: pubkey = {}", {LogValue::of_text(words_reversed(hash))});

  if (std::optional<SessionRoots> opened = app.session_file.open ? app.session_file.open() : std::nullopt) {
    app.live_session = std::move(*opened);
  } else {
    SessionRoots built;
    built.parts[kIdentitySeedPart] = base::Secret<32>(load.party_seed);
    built.parts[kIdentityBindingPart] = base::Secret<32>(load.party_seed);
    built.parts[kHandleHashPart] = base::Secret<32>(hash);
    app.live_session = std::move(built);
  }
  app.services->ensure_blob_key(app.live_session->parts[kIdentitySeedPart].span());
  // Our party id toward friends (knocks, offers, conversation tokens) derives from it.
  app.identity.user_identity_seed = app.live_session->parts[kIdentitySeedPart];

  finish_armed_operations(app, hash);
  write_binding_marker(app, hash);
  refresh_reboot_capsule(app);
  if (std::optional<IdentitySnapshot> snapshot = snapshot_identity(app); snapshot && app.launch_starters.declare_key_bundle) {
    app.launch_starters.declare_key_bundle(std::move(snapshot->keys), hash);
  }
  spawn_fleet_fetch(app, hash);
  app.storage_degraded = load.vault_flag;
  // The loaded picture is shown as it is; the rendering converts what it displays.
  if (load.own_avatar) app.self_avatar = *load.own_avatar;
  bind_storage(app);
  take_recovered_fleet_key(app);
  spawn_fleet_key_sync(app);
  app.roster_pull_due = true;
  app.roster_pull_attempts = kRosterPullAttempts;
  if (from_launch) sync::spawn_fleet_push(app);

  merge_attested_tables(app, load);

  if (!app.reflexive_address && load.observed) {
    app.reflexive_address = load.observed;
    info("TRAVERSE: reflexive address seeded from the ZEMK ack = {} (a peer echo will refine it)",
         {LogValue::of_text(load.observed->to_text())});
  }
  if (load.identities_known != 0) app.attested_peer_count = load.identities_known;
  if (app.storage) load_local_siblings(app, hash);
  if (from_launch) app.screen = Screen::ready();
}

}  // namespace qorvat::app
