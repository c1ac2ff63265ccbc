#include "qorvat/app/lifecycle/vault_status_action.hpp"

#include "qorvat/app/lifecycle/worker_start.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

bool spawn_vault_status_job(AppState& app) {
  if (app.vault_status_rx) return false;
  start_worker(app.thread_starter, app.vault_status_rx, "vault-stats",
               [vault = app.services->store_for_identity()](base::Sender<storage::VaultStatus> answer) mutable {
                 storage::vault_status_job(std::move(vault), std::move(answer));
               });
  return true;
}

bool poll_vault_status(AppState& app) {
  if (!app.vault_status_rx) {
    // A rebuild under way moves on between the page's readings: its
    // progress is the handle's own, read without asking the vault thread.
    if (!app.vault_status || !storage::restore_running(*app.vault_status)) return false;
    auto vault = app.services->store_for_identity();
    return vault && storage::take_restore_progress(*app.vault_status, *vault);
  }
  auto got = app.vault_status_rx->try_recv();
  if (!got && got.error() == base::RecvError::empty) return false;
  // An answer, or a job that ended without one: either frees the slot for the
  // next job; the page keeps its earlier status unless a readable one came.
  app.vault_status_rx.reset();
  if (got && got->flag != storage::kVaultStatusUnread) app.vault_status = *got;
  return true;
}

}  // namespace qorvat::app
