// The last step of init: the unattended reboot capsule, this boot's session,
// and the vault opening that a resume waits for.

#include "qorvat/app/lifecycle/session_restore.hpp"

#include "logging/log.hpp"
#include "qorvat/storage/reboot_capsule.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/lifecycle/resume.hpp"

namespace qorvat::app {
namespace {

// A result the loop should take in at once.
constexpr std::uint32_t kWakeForResult = 4;

// Turns this install's capsule back into this boot's session, when this boot has
// none; whether it sealed one. Every skip is silent.
bool try_reboot_capsule(AppState& app) {
  auto vault = app.services->device_vault();
  if (!vault) return false;
  auto entry = vault->get_device(storage::kRebootCapsuleEntry);
  if (!entry || !*entry) return false;
  auto key = reboot_capsule_key_of(app);
  if (!key) return false;
  auto roots = storage::open_reboot_capsule(*key, **entry);
  if (!roots) return false;
  logging::log_record(logging::Level::info,
                      "RESUME: unattended reboot capsule opened \u2014 auto-attesting with no handle (Security toggle is ON)");
  (void)app.session_file.seal(*roots);
  return true;
}

}  // namespace

SessionOutcome restore_session(AppState& app) {
  // The session file is read once; after a capsule sealed one, again, so a
  // failed seal still ends with no session.
  std::optional<SessionRoots> roots = app.session_file.open();
  if (!roots && try_reboot_capsule(app)) roots = app.session_file.open();
  if (!roots) return SessionOutcome::none;

  app.live_session = *roots;
  app.services->ensure_blob_key(roots->parts[kIdentitySeedPart].span());
  const base::Clock::Monotonic load_start = app.clock().monotonic_now();
  auto [tx, rx] = base::channel<VaultOpenResult>();
  const yelb::DeviceId device = vault_device_id(app);
  const base::Secret<32> seed = roots->parts[kIdentitySeedPart];
  const base::Secret<32> binding = roots->parts[kIdentityBindingPart];

  auto body = [binder = app.vault_binder, tx = std::move(tx), seed, binding, device,
               wake = app.event_wake]() mutable {
    VaultOpenResult result = binder(seed, binding, device);
    (void)tx.send(std::move(result));
    base::post_event(wake, kWakeForResult);
  };
  if (app.thread_starter("vault-open", std::move(body))) {
    app.pending_resume.emplace(PendingResume{std::move(rx), *roots, load_start});
    logging::log_record(logging::Level::info, "RESUME: vault opening off the UI thread");
    return SessionOutcome::opening;
  }
  app.pending_resume.reset();
  resume(app, *roots, app.vault_binder(seed, binding, device), load_start);
  return SessionOutcome::resumed;
}

std::string_view session_outcome_text(SessionOutcome outcome) {
  switch (outcome) {
    case SessionOutcome::opening:
      return "vault opening off the UI thread";
    case SessionOutcome::resumed:
      return "resumed on the UI thread";
    case SessionOutcome::none:
      break;
  }
  return "none, Launch screen";
}

}  // namespace qorvat::app
