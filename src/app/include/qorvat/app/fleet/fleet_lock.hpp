#pragma once
// The fleet's lock markers applied to the contact table: the settings rows
// "fleet.locked." followed by a device id in 64 hex digits, holding that id.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>
#include "qorvat/app/settings/settings_keys.hpp"

namespace qorvat::app {

struct AppState;

inline constexpr std::string_view kFleetLockPrefix = settings_key::fleet_locked_prefix;

// The device ids the live lock markers hold; none while the store is not loaded.
std::vector<std::array<std::uint8_t, 32>> locked_device_keys(const AppState& app);

// The devices whose unlock is recorded: the ids in the keys of live markers
// that no longer hold an id, in row order; none while the store is not loaded.
std::vector<std::array<std::uint8_t, 32>> fleet_unlock_marker_ids(const AppState& app);

// When this device is locked and a session is live, the device goes dark: the
// session file is removed, the session and identity seed dropped, the Launch
// screen shown for the handle, and nothing else runs. Otherwise sibling devices no
// longer locked are trusted again and newly locked ones locked out (each saved
// when a vault is open, the device tables rebuilt after either). True when
// anything changed. Nothing changes while the store is not loaded.
bool apply_fleet_lock_state(AppState& app);

}  // namespace qorvat::app
