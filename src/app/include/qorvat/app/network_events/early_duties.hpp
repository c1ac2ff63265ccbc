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

// One entry of the discovery service's inbox: a text value "{kind} {device
// id hex} {attempting handle hash hex}".
struct InboxEntry {
  std::string kind;
  std::array<std::uint8_t, 32> device{};
  std::array<std::uint8_t, 32> attempted_by{};
};
std::optional<InboxEntry> inbox_entry_of(const qxd::QxdType& event);
qxd::QxdType inbox_event_of(const InboxEntry& entry);

// Starts the picker worker ("avatar-picker") on the picked file: the bytes of
// a 256 x 256 RGB picture are its display pixels; anything else is refused
// with a log line and nothing is sent.
void on_avatar_picked(AppState& app, base::Bytes picked);

void take_avatar_pick(AppState& app, StatusCall& call);
void collect_fleet_lock_set(AppState& app, StatusCall& call);
void discard_wedged_ceremonies(AppState& app, StatusCall& call);
void show_bind_attempts(AppState& app, StatusCall& call);

}  // namespace qorvat::app
