#pragma once
// The settings store as the application holds it, and the values it pushes into
// the running program besides the process-wide ones (display base, interface
// language, hard-log deadline) and the host's (zoom, window geometry).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "qorvat/storage/fleet_settings.hpp"

namespace qorvat::app {

// The value of an environment variable; none when it is unset.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

struct SettingsFields {
  std::optional<storage::FleetSettings> settings;  // none until loaded
  bool waves_hold = true;
  bool chat_history = false;
  std::int32_t earpiece_trim = 0;  // -6..6
  // This device's last zoom and window go to the host's pending requests once per run.
  bool one_shot_restored = false;
  // The profile rows hold the values read from the store.
  bool profile_fields_loaded = false;
  // Where the locale is read from (the process's environment unless a test sets it).
  EnvironmentReader environment;
};

}  // namespace qorvat::app
