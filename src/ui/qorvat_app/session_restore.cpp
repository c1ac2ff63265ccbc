// The last step of init: the unattended reboot capsule, this boot's session,
// and the vault opening that a resume waits for.

#include "qorvat/ui/qorvat_app/session_restore.hpp"

#include <algorithm>
#include <system_error>

#include "base/thread.hpp"

#include "logging/log.hpp"
#include "qorvat/network/handle_query/vault_identity.hpp"
#include "qorvat/storage/reboot_capsule.hpp"
#include "qorvat/ui/qorvat_app/proxy_wake.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "yelb/vault_files.hpp"

namespace qorvat::ui {
namespace {

// A result the loop should take in at once.
constexpr std::uint32_t kWakeForResult = 4;

// Turns this install's capsule back into this boot's session, when this boot has
// none; whether it sealed one. Every skip is silent.
bool try_reboot_capsule(AppState& app) {
  // The entry is looked up before the key is derived, so without a capsule the fingerprint and the
  // install secret are not read here.
  auto vault = app.services->device_vault();
  if (!vault) return false;
  auto entry = vault->get_device(storage::kRebootCapsuleEntry);
  // Two tests for two cases: the read failed, or it worked and found no entry. Both must pass
  // before the double dereference below.
  if (!entry || !*entry) return false;
  auto key = reboot_capsule_key_of(app);
  if (!key) return false;
  auto roots = storage::open_reboot_capsule(*key, **entry);
  if (!roots) return false;
  logging::log_record(logging::Level::info,
                      "RESUME: unattended reboot capsule opened \u2014 auto-attesting with no handle (Security toggle is ON)");
  (void)app.session_file.seal(*roots);
  // True says that the capsule opened; whether the seal held shows only when the caller opens the
  // session file again.
  return true;
}

}  // namespace

std::expected<base::Secret<32>, std::string> reboot_capsule_key_of(const AppState& app) {
  const DeviceKeyInputs& inputs = app.device_key_inputs;
  // Both inputs are callables that may be unset, and calling an empty std::function would throw,
  // so they are tested before either is called.
  if (!inputs.fingerprint || !inputs.install_secret) return std::unexpected("no device identity");
  auto fingerprint = inputs.fingerprint();
  if (!fingerprint) return std::unexpected("device identity unreadable");
  auto secret = inputs.install_secret();
  if (!secret) return std::unexpected(yelb::yelb_error_fmt(secret.error()));
  return storage::reboot_capsule_key(*fingerprint, *secret);
}

// Asks the device vault first, then the cached id, and ends with a value-initialised id, so the
// caller gets an id in each case and has no error to handle.
yelb::DeviceId vault_device_id(AppState& app) {
  if (auto vault = app.services->device_vault()) return vault->device_id();
  return yelb::cached_device_id().value_or(yelb::DeviceId{});
}

SessionFile SessionFile::of_this_boot() {
  // The order of the three callables matters, as they fill the struct by position: open, seal,
  // forget.
  return {[] { return pemv::open_session(); }, [](const SessionRoots& r) { return pemv::seal_session(r); },
          [] { pemv::forget_session(); }};
}

// The thread is detached and nobody joins it, so the body must own what it uses. A thread that
// cannot be started is reported as false instead of an exception, which lets restore_session fall
// back to its own thread.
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

VaultBinder default_vault_binder(std::shared_ptr<services::Services> services) {
  // The closure shares ownership of the services, so they stay alive while a copy of the binder is
  // still running on the vault thread.
  return [services = std::move(services)](const base::Secret<32>& identity_seed, const base::Secret<32>& binding,
                                          const yelb::DeviceId& device) -> VaultOpenResult {
    return network::device_vault_set_identity(*services, identity_seed.span(), binding.span(), device);
  };
}

void hold_identity_store(AppState& app, std::shared_ptr<yelb::DeviceVault> vault, const SessionRoots& roots) {
  services::IdentityTag tag{};
  // The tag is the first bytes of the handle hash, as many as the tag holds, so that part must not
  // be shorter than the tag.
  std::copy_n(roots.parts[kHandleHashPart].span().begin(), tag.size(), tag.begin());
  // The store is cached under its tag before the tag becomes current, so the current identity does
  // not point at a store that is not there yet.
  app.services->cache_store_for_identity(std::move(vault), tag);
  app.services->set_current_identity(tag);
}

SessionOutcome restore_session(QorvatApp& app) {
  // The session file is read once; after a capsule sealed one, again, so a
  // failed seal still ends with no session.
  std::optional<SessionRoots> roots = app.session_file.open();
  if (!roots && try_reboot_capsule(app)) roots = app.session_file.open();
  if (!roots) return SessionOutcome::none;

  app.live_session = *roots;
  app.services->ensure_blob_key(roots->parts[kIdentitySeedPart].span());
  // Taken before the thread starts, so the time handed to resume includes the whole opening on
  // either path.
  const base::Clock::Monotonic load_start = app.clock().monotonic_now();
  auto [tx, rx] = base::channel<VaultOpenResult>();
  const yelb::DeviceId device = vault_device_id(app);
  // Separate copies, because the thread body captures its own and the fallback below still needs
  // both after the body has been moved away.
  const base::Secret<32> seed = roots->parts[kIdentitySeedPart];
  const base::Secret<32> binding = roots->parts[kIdentityBindingPart];

  // The body captures copies and the sender, not the app, so the vault thread does not touch state
  // that belongs to the UI thread.
  auto body = [binder = app.vault_binder, tx = std::move(tx), seed, binding, device,
               wake = proxy_wake(app.event_proxy)]() mutable {
    VaultOpenResult result = binder(seed, binding, device);
    (void)tx.send(std::move(result));
    // Posted only after the send, so the woken loop finds the result in the channel; the other way
    // round it could look too early.
    base::post_event(wake, kWakeForResult);
  };
  if (app.thread_starter("vault-open", std::move(body))) {
    // The worker may have finished by now. Its result then waits in the channel until the receiver
    // stored here is read.
    app.pending_resume.emplace(PendingResume{std::move(rx), *roots, load_start});
    logging::log_record(logging::Level::info, "RESUME: vault opening off the UI thread");
    return SessionOutcome::opening;
  }
  // No thread could be started, so the vault opens right here and blocks the caller until it is
  // done. Clearing the pending resume first keeps an older one from being taken in as well.
  app.pending_resume.reset();
  app.resume(*roots, app.vault_binder(seed, binding, device), load_start);
  return SessionOutcome::resumed;
}

std::string_view session_outcome_text(SessionOutcome outcome) {
  switch (outcome) {
    case SessionOutcome::opening:
      return "vault opening off the UI thread";
    case SessionOutcome::resumed:
      return "resumed on the UI thread";
    // Listed by name and not as a default, so a compiler can warn when a new outcome has no text
    // here.
    case SessionOutcome::none:
      break;
  }
  return "none, Launch screen";
}

}  // namespace qorvat::ui
