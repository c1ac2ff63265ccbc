#pragma once
// The unattended-reboot switch of the Security page: once the handle proof
// passes, the device flags, the reboot capsule, the checkbox and the notice
// follow the value the user asked for.

#include <string_view>

namespace qorvat::app {

struct AppState;

// Stores (on) or deletes (off) the device-scope entry `flag`; a failure is
// logged ("STORAGE: device flag {} write failed: {}").
void write_device_flag(AppState& app, std::string_view flag, bool on);

// The capsule follows the device flag "flags/unattended_reboot": set and a live
// session, this boot's session is sealed anew under this install's capsule key;
// clear, the capsule is deleted. Nothing without a device vault.
void refresh_reboot_capsule(AppState& app);

// Takes the handle proof's answer when it has come: a failed proof sets only
// `proof_failed`; a passed one carries the switch out. Whether anything changed.
bool take_unattended_proof(AppState& app);

}  // namespace qorvat::app
