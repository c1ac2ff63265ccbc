#pragma once
// The untimed duties of the drain's pre-loop: the avatar the user picked is
// put on screen, the fleet's locked devices are collected for the pass,
// ceremonies wedged on repeated ceremony id mismatches are discarded and
// started over, and the discovery service's reports of others trying to enrol
// this device are logged and shown.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "qxd/value.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

struct AppState;

inline constexpr std::uint8_t kWedgedMismatches = 3;

struct AvatarDrainFields {
  // The picker worker's one answer: the picked picture's display pixels.
  std::optional<base::Receiver<base::Bytes>> avatar_picker_rx;
  // The identity seed for which the vault was found to hold no own avatar.
  std::optional<types::Key32> own_avatar_looked_up;
};

// A picture dropped as our avatar: once attested and with the vault open, a
// new avatar pin and "profile.avatar_ts" are written at once, then the picker's
// worker (spawners.avatar_pick) prepares, shows, encodes, caches, uploads and
// publishes it and deletes the old pin's slot. Its display pixels come back on
// a fresh picker channel, which replaces the one an earlier pick left.
void on_avatar_picked(AppState& app, base::Bytes picked);

void take_avatar_pick(AppState& app, StatusCall& call);
void collect_fleet_lock_set(AppState& app, StatusCall& call);
void discard_wedged_ceremonies(AppState& app, StatusCall& call);
void show_bind_attempts(AppState& app, StatusCall& call);

}  // namespace qorvat::app
