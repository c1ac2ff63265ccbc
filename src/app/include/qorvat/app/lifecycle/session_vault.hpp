#pragma once
// The signed-in session's vault: the binder that opens it for an identity, the
// store the identity's readers are handed, the id naming its files, and the key of
// the unattended reboot capsule.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "qorvat/services/services.hpp"
#include "qorvat/app/state/session_state.hpp"

namespace qorvat::app {

struct AppState;

// Binds the services' device vault to the identity binding (device_vault_set_identity),
// the blob-naming key derived from the identity seed.
VaultBinder default_vault_binder(std::shared_ptr<services::Services> services);

// Makes `vault` the store the signed-in identity's readers are handed
// (`store_for_identity`), under the session's handle hash, which is from now
// on the identity signed in.
void hold_identity_store(AppState& app, std::shared_ptr<yelb::DeviceVault> vault, const SessionRoots& roots);

// The id naming the device vault's files: the open vault's, else the one the
// opener will use.
yelb::DeviceId vault_device_id(AppState& app);

// The key of this install's reboot capsule: the machine fingerprint with the
// install secret; the reason when either cannot be had.
std::expected<base::Secret<32>, std::string> reboot_capsule_key_of(const AppState& app);

}  // namespace qorvat::app
