#pragma once
// The keys of the settings store, the builders of the key families that carry
// a suffix, and how a value is read: the effective value (this device's live entry, else the fleet's),
// this device's own entry alone for the keys kept per device, and the flag rule.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qorvat/storage/fleet_settings.hpp"
#include "qxd/value.hpp"

namespace qorvat::app::settings_key {

// Fleet-linked switches and choices.
inline constexpr std::string_view updates_auto = "updates.auto";
inline constexpr std::string_view vibrate_msg = "notify.vibrate_msg";
inline constexpr std::string_view vibrate_wave = "notify.vibrate_wave";
inline constexpr std::string_view ring_wave = "notify.ring_wave";
inline constexpr std::string_view chat_history = "chat.history";
inline constexpr std::string_view display_base = "display.base";
inline constexpr std::string_view display_dozenal = "display.dozenal";
inline constexpr std::string_view display_lang = "display.lang";
inline constexpr std::string_view history_from_genesis = "molecule.history_from_genesis";
inline constexpr std::string_view profile_name = "profile.name";
inline constexpr std::string_view avatar_pin = "profile.avatar_pin";
inline constexpr std::string_view avatar_ts = "profile.avatar_ts";

// Device-local keys; the ones marked are read from this device's entries only.
inline constexpr std::string_view waves_hold = "waves.hold";            // device entries only
inline constexpr std::string_view waves_voice_dsp = "waves.voice_dsp";  // device entries only
inline constexpr std::string_view logs_hard = "logs.hard";              // device entries only
inline constexpr std::string_view display_zoom = "display.zoom";        // device entries only
inline constexpr std::string_view window_pos = "display.window.pos";    // device entries only
inline constexpr std::string_view window_size = "display.window.size";  // device entries only
inline constexpr std::string_view earpiece_trim = "audio.rx.trim";      // device entries only
inline constexpr std::string_view audio_route = "audio.route";
inline constexpr std::string_view gripes_mine = "gripes.mine";

// Prefixes of the families.
inline constexpr std::string_view audio_vol_prefix = "audio.vol.";
inline constexpr std::string_view voice_cal_prefix = "audio.cal.voice.";
inline constexpr std::string_view echo_cal_prefix = "audio.cal.echo.";
inline constexpr std::string_view profile_prefix = "profile.";
inline constexpr std::string_view profile_custom_prefix = "profile._custom.";
inline constexpr std::string_view share_prefix = "share.";
inline constexpr std::string_view react_recent_prefix = "react.recent.";
inline constexpr std::string_view fleet_name_prefix = "fleet.name.";
inline constexpr std::string_view fleet_locked_prefix = "fleet.locked.";
inline constexpr std::string_view fleet_unlockack_prefix = "fleet.unlockack.";
inline constexpr std::string_view fleet_released_prefix = "fleet.released.";

using DeviceId = std::array<std::uint8_t, 32>;

// The device families: the prefix and the device id in 64 lower-case hex digits.
std::string react_recent(const DeviceId& device);
std::string fleet_name(const DeviceId& device);
std::string fleet_locked(const DeviceId& device);
std::string fleet_released(const DeviceId& device);
// "fleet.unlockack.<a hex>.<b hex>".
std::string fleet_unlockack(const DeviceId& a, const DeviceId& b);

std::string audio_vol(std::string_view route);
// "audio.cal.voice.<mic>.<part>" (part: voiced, floor, n) and "audio.cal.echo.<route>.<part>".
std::string voice_cal(std::string_view mic, std::string_view part);
std::string echo_cal(std::string_view route, std::string_view part);

// The profile family of a field key: its value, the label of a phone row, a
// custom field's label, and whether it is shared with all friends by default.
std::string profile_value(std::string_view field);
std::string profile_label(std::string_view field);
std::string profile_custom(std::string_view field);
std::string share(std::string_view field);

// True for the keys read from this device's own entries only.
bool read_from_device_entries(std::string_view key);

}  // namespace qorvat::app::settings_key

namespace qorvat::app {

// The value `key` reads as in `store` (absent store: every key absent). Keys
// kept per device read this device's own live entry alone; the others follow
// the store's read rule.
const qxd::QxdType* setting_value(const storage::FleetSettings* store, std::string_view key);

// The flag rule: a boolean as stored, any unsigned integer true unless 0; any
// other kind, or none, reads as `fallback`.
bool flag_value(const qxd::QxdType* value, bool fallback);
inline bool setting_flag(const storage::FleetSettings* store, std::string_view key, bool fallback) {
  return flag_value(setting_value(store, key), fallback);
}

// The text `key` holds; none when absent or not text.
std::optional<std::string> setting_text(const storage::FleetSettings* store, std::string_view key);

}  // namespace qorvat::app
