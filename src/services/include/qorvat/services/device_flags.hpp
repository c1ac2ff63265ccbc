#pragma once
// Device flags: device-scope vault entries that are set when present,
// whatever their value ("flags/background_optout", "flags/unattended_reboot").

#include <string_view>

#include "qorvat/services/services.hpp"

namespace qorvat::services {

inline constexpr std::string_view kBackgroundOptout = "flags/background_optout";
inline constexpr std::string_view kUnattendedReboot = "flags/unattended_reboot";

// True exactly when the device vault of `services` holds the entry. Opens the
// device vault when none is open yet; without a vault, or when the read fails, false.
bool read_device_flag(Services& services, std::string_view key);

}  // namespace qorvat::services
