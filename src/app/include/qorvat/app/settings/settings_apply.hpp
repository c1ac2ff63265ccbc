#pragma once
// Loading the settings store on its first need and pushing its values into the
// running program.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "qxd/orven_time.hpp"
#include "qxd/value.hpp"

namespace qorvat::storage {
class FleetSettings;
}

namespace qorvat::app {

struct AppState;

// How long hard logs stay on once switched on: a day, in Orven ticks.
inline constexpr std::int64_t kHardLogWindow = 86'400 * qxd::OrvenTime::ticks_per_second;

// The settings store when it is loaded, else none.
const storage::FleetSettings* loaded_settings(const AppState& app);

// Loads the store when it is absent and the vault and the device keys are there,
// then applies it and publishes the profile name and avatar pin. True when a
// store is loaded afterwards.
bool ensure_settings_loaded(AppState& app);

// Pushes the store's values (the store must be loaded): the display base, the
// interface language (seeded once from the locale when the store names none),
// the hard-log deadline, the call preferences and the earpiece trim; then tells
// the screens (`settings_applied`).
void apply_settings(AppState& app);

// The deadline a "logs.hard" time arms: 24 hours after it; 0 (off) for anything else.
std::int64_t hard_log_deadline(const storage::FleetSettings& s);

using AvatarPin = std::array<std::uint8_t, 64>;

// Publishes "profile.name" as the name our pongs tell: the empty name when the
// store is not loaded or holds no text there.
void profile_name(AppState& app);
// "profile.avatar_pin" when it holds exactly 64 bytes.
std::optional<AvatarPin> profile_avatar_pin(const AppState& app);
// Replaces the avatar pin our pongs tell.
void publish_avatar_pin(AppState& app, const AvatarPin& pin);

// Writes "display.lang" for `language` fleet-wide (a pin of this device is
// lifted) and persists the store when it changed.
void set_display_lang(AppState& app, std::uint8_t language);

// Writes `value` under `key` at the current time (loading the store first when
// it can) and persists the store when it changed; whether it changed.
bool set_setting(AppState& app, std::string_view key, qxd::QxdType value);

// The device-local write: loads the store first when it can (none when it
// cannot: the write is dropped), pins the key to this device when it follows
// the fleet, then writes `value` at the current time. Whether the value
// changed; the caller logs its line and persists.
std::optional<bool> write_device_setting(AppState& app, std::string_view key, qxd::QxdType value);

// Writes the store to the vault (a failure is logged), then offers it to the
// fleet with push_settings_to_fleet.
void persist_settings(AppState& app);

// Pushes the store with this device's roster rows through the one fleet push
// slot; logs why not when the handle proof, the device keys or the fleet key
// are not there yet. Nothing without a store.
void push_settings_to_fleet(AppState& app);

}  // namespace qorvat::app
