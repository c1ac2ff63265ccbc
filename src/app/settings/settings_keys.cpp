/*
 * Builds the names settings are stored under and reads typed values back by name. The builders
 * append a route, field or hex device id to a fixed prefix. setting_value chooses between the
 * device-only and the general lookup, and flag_value and setting_text handle absent values and
 * wrong kinds, so callers need no tests of their own.
 */
#include "qorvat/app/settings/settings_keys.hpp"

#include <algorithm>

#include "base/encoding.hpp"

namespace qorvat::app {
namespace settings_key {
namespace {

std::string joined(std::string_view prefix, std::string_view suffix) {
  std::string key;
  key.reserve(prefix.size() + suffix.size());
  key.append(prefix);
  key.append(suffix);
  return key;
}

std::string with_device(std::string_view prefix, const DeviceId& device) {
  return joined(prefix, base::to_hex(base::ByteView(device)));
}

// Microphone "usb.1" with part "floor" ends in "usb.1.floor". The name is not escaped, so a reader
// has to split at the last dot and the part must not contain one.
std::string with_part(std::string_view prefix, std::string_view name, std::string_view part) {
  std::string key = joined(prefix, name);
  key += '.';
  key.append(part);
  return key;
}

// setting_value looks these up with get_device instead of get. A key meant to be read that way has
// to be listed here, and the array size raised with it.
constexpr std::array<std::string_view, 7> kDeviceEntriesOnly = {waves_hold,   waves_voice_dsp, logs_hard,    display_zoom,
                                                                window_pos,   window_size,     earpiece_trim};

}  // namespace

std::string react_recent(const DeviceId& device) { return with_device(react_recent_prefix, device); }
std::string fleet_name(const DeviceId& device) { return with_device(fleet_name_prefix, device); }
std::string fleet_locked(const DeviceId& device) { return with_device(fleet_locked_prefix, device); }
std::string fleet_released(const DeviceId& device) { return with_device(fleet_released_prefix, device); }
// The order of the devices is part of the key: swapping a and b names a different entry.
std::string fleet_unlockack(const DeviceId& a, const DeviceId& b) {
  std::string key = with_device(fleet_unlockack_prefix, a);
  key += '.';
  key += base::to_hex(base::ByteView(b));
  return key;
}

std::string audio_vol(std::string_view route) { return joined(audio_vol_prefix, route); }
std::string voice_cal(std::string_view mic, std::string_view part) { return with_part(voice_cal_prefix, mic, part); }
std::string echo_cal(std::string_view route, std::string_view part) { return with_part(echo_cal_prefix, route, part); }

std::string profile_value(std::string_view field) { return joined(profile_prefix, field); }
std::string profile_label(std::string_view field) { return joined(profile_value(field), "_label"); }
std::string profile_custom(std::string_view field) { return joined(profile_custom_prefix, field); }
std::string share(std::string_view field) { return joined(share_prefix, field); }

bool read_from_device_entries(std::string_view key) {
  return std::find(kDeviceEntriesOnly.begin(), kDeviceEntriesOnly.end(), key) != kDeviceEntriesOnly.end();
}

}  // namespace settings_key

// The pointer refers to a value held by the store, so it should not be kept across a write to it.
const qxd::QxdType* setting_value(const storage::FleetSettings* store, std::string_view key) {
  if (store == nullptr) return nullptr;
  auto ref = settings_key::read_from_device_entries(key) ? store->get_device(key) : store->get(key);
  return ref ? ref->value : nullptr;
}

bool flag_value(const qxd::QxdType* value, bool fallback) {
  if (value == nullptr) return fallback;
  // A boolean and every unsigned width; signed integers, texts and the rest fall back.
  if (auto number = value->as_u64()) return *number != 0;
  return fallback;
}

std::optional<std::string> setting_text(const storage::FleetSettings* store, std::string_view key) {
  const qxd::QxdType* value = setting_value(store, key);
  if (value == nullptr) return std::nullopt;
  auto text = value->as_string();
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace qorvat::app
