#pragma once
// Session restore, the last step of init: a session recreated from the
// unattended reboot capsule when this boot has none, then, with a session, the
// live session, the blob-naming key and the vault opening on the "vault-open"
// thread. Only when that thread cannot be made is the vault opened, and the
// resume run, on the UI thread.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "qorvat/services/services.hpp"
#include "qorvat/ui/qorvat_app/session_state.hpp"

namespace qorvat::ui {

class QorvatApp;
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

enum class SessionOutcome { none, opening, resumed };

SessionOutcome restore_session(QorvatApp& app);

// "none, Launch screen", "vault opening off the UI thread" or "resumed on the UI thread".
std::string_view session_outcome_text(SessionOutcome outcome);

}  // namespace qorvat::ui
