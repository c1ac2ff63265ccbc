#pragma once
// Background work the resume and the protocol steps start. Each starter is a
// seam that the program fills once that work exists; an empty one starts
// nothing, and the step that asked behaves as when the work cannot start.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/secret.hpp"
#include "qorvat/attachments/avatar_pick.hpp"
#include "qorvat/types/clutch_keys.hpp"
#include "yelb/device_vault.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_fold.hpp"

namespace qorvat::app {

struct AppState;

// Our avatar uploaded again under a rotated pin, the copy under the old pin
// removed: what the re-upload thread gets.
struct AvatarPinRotation {
  std::optional<std::array<std::uint8_t, 64>> old_pin;
  std::array<std::uint8_t, 64> new_pin{};
  std::optional<std::string> name;
  base::Secret<32> identity_seed;
  std::shared_ptr<const zemk::DeviceSigner> keys;
  std::shared_ptr<yelb::DeviceVault> vault;
};

struct Spawners {
  // Publishes the 64-byte avatar pin under the identity seed (run on a thread of its own).
  std::function<void(const base::Secret<32>& identity_seed, const std::array<std::uint8_t, 64>& pin)>
      avatar_pin_publish;
  // Starts the ceremony key generation for the contact with this id; the
  // progress cell its worker writes (init fills it with the keygen worker).
  std::function<std::shared_ptr<types::KeygenProgress>(const std::array<std::uint8_t, 32>& contact_id)> clutch_keygen;
  // One reachability cycle of the network: pings, traversal, doorbells, proof retransmits.
  // Over every contact, or only over the one at the index.
  std::function<void(AppState& app, std::optional<std::size_t> contact)> network_tick;
  // Republishes the avatar's wall blob under the current preferred name (the
  // avatar code's job); empty until the program has it.
  std::function<void(AppState& app, const std::array<std::uint8_t, 64>& pin)> avatar_republish;
  // Re-uploads our avatar under a rotated pin (run on a thread of its own).
  std::function<void(AvatarPinRotation rotation)> avatar_reupload;
  // Adds the device of an approved join request to the fleet (init: spawn_device_add_worker).
  std::function<void(AppState& app, zemk::BindRequest candidate)> device_add;
  // Pings the contact at once (init: sync::ping_contact_now).
  std::function<void(AppState& app, std::size_t contact)> ping_contact_now;
  // Starts the picked avatar's worker ("avatar-picker"), its display pixels sent
  // on `shown` (init: the avatar jobs' starter, which adds the publish's readers).
  std::function<void(AppState& app, attachments::PickedAvatarJob job, base::Sender<base::Bytes> shown)> avatar_pick;
  // Starts fetching the contact's pinned avatar (init: spawn_pinned_avatar_fetch).
  std::function<void(AppState& app, std::size_t contact)> spawn_fanout_fetch;
};

// Starts a publish of the stored avatar pin on the thread "avatar-pin" when the
// settings hold one and a vault is open; whether one started.
bool spawn_avatar_pin_publish(AppState& app, const base::Secret<32>& identity_seed);

// Starts the key generation of at most one Pending contact, and none while one
// runs: the first with somebody else in its conversation, consent (unless a
// sibling), not locked out, and (unless a sibling) whose ceremony no other
// device of ours owns. Needs this device's keys.
void spawn_next_pending_keygen(AppState& app);

// Runs one reachability cycle, when the program has one.
void run_network_tick(AppState& app, std::optional<std::size_t> contact);

}  // namespace qorvat::app
