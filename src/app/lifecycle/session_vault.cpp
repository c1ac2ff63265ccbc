// The signed-in session's vault and the defaults the session state starts with.

#include "qorvat/app/lifecycle/session_vault.hpp"

#include <algorithm>
#include <system_error>

#include "base/thread.hpp"
#include "qorvat/network/handle_query/vault_identity.hpp"
#include "qorvat/storage/reboot_capsule.hpp"
#include "qorvat/app/app_state.hpp"
#include "yelb/vault_files.hpp"

namespace qorvat::app {

// Both inputs are needed: a missing reader, an unreadable fingerprint or a failed secret each end
// in an error text, and no key is derived from one half.
std::expected<base::Secret<32>, std::string> reboot_capsule_key_of(const AppState& app) {
  const DeviceKeyInputs& inputs = app.device_key_inputs;
  if (!inputs.fingerprint || !inputs.install_secret) return std::unexpected("no device identity");
  auto fingerprint = inputs.fingerprint();
  if (!fingerprint) return std::unexpected("device identity unreadable");
  auto secret = inputs.install_secret();
  if (!secret) return std::unexpected(yelb::yelb_error_fmt(secret.error()));
  return storage::reboot_capsule_key(*fingerprint, *secret);
}

// An open vault's own id comes first, then the cached one, and last a default-constructed id.
yelb::DeviceId vault_device_id(AppState& app) {
  if (auto vault = app.services->device_vault()) return vault->device_id();
  return yelb::cached_device_id().value_or(yelb::DeviceId{});
}

SessionFile SessionFile::of_this_boot() {
  return {[] { return pemv::open_session(); }, [](const SessionRoots& r) { return pemv::seal_session(r); },
          [] { pemv::forget_session(); }};
}

// The thread is detached and nobody joins it, so the body must own all it uses. False means the
// body did not run, and the caller may then do the work itself.
ThreadStarter system_thread_starter() {
  return [](std::string name, std::function<void()> body) {
    try {
      base::spawn_named(std::move(name), std::move(body)).detach();
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  };
}

// The closure shares ownership of the services, so it can run on a worker thread after the caller
// has gone.
VaultBinder default_vault_binder(std::shared_ptr<services::Services> services) {
  return [services = std::move(services)](const base::Secret<32>& identity_seed, const base::Secret<32>& binding,
                                          const yelb::DeviceId& device) -> VaultOpenResult {
    return network::device_vault_set_identity(*services, identity_seed.span(), binding.span(), device);
  };
}

void hold_identity_store(AppState& app, std::shared_ptr<yelb::DeviceVault> vault, const SessionRoots& roots) {
  services::IdentityTag tag{};
  // Copies tag.size() bytes out of a 32-byte part, so the tag must not be longer than that.
  std::copy_n(roots.parts[kHandleHashPart].span().begin(), tag.size(), tag.begin());
  // The store is cached under the tag before that tag becomes current.
  app.services->cache_store_for_identity(std::move(vault), tag);
  app.services->set_current_identity(tag);
}

}  // namespace qorvat::app
