#pragma once
// The Security page's buttons: Lock, Kill and the three two-tap actions
// (revoke this device, wipe, sign out), whose arms exclude each other.

#include <cstddef>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"

namespace qorvat::ui {

class QorvatApp;

inline constexpr std::size_t kSecurityLockSlot = 0;
inline constexpr std::size_t kSecurityRevokeSlot = 1;
inline constexpr std::size_t kSecurityWipeSlot = 2;
inline constexpr std::size_t kSecuritySignOutSlot = 3;
inline constexpr std::size_t kSecurityKillSlot = 4;

// Slot `slot` of the Security page. Without an identity only Wipe acts. Kill
// leaves the session and asks for the quit (`quit_requested`): the dispatcher
// answers the host with a close, and the close path runs before the exit.
void press_security_slot(QorvatApp& app, std::size_t slot, vimra::host::HostCtx& ctx);

}  // namespace qorvat::ui
