/*
 * Runs slow era work on the braid worker and remembers which contact is waiting for which kind of
 * result. A caller sets a mark, posts the step, and takes the mark when the result returns; a
 * result whose mark is gone or replaced is stale.
 */
#include "qorvat/app/eras/era_jobs.hpp"

#include <algorithm>
#include <utility>

#include "qorvat/app/ceremony/clutch_workers.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app::era {

// Keeps one mark per contact and kind: marking nonce B over nonce A makes A's later take_era_job()
// return false.
void mark_era_job(AppState& app, const Id32& contact_id, EraJobKind kind, const Id32& nonce) {
  std::erase_if(app.era_jobs, [&](const EraJobMark& m) { return m.contact_id == contact_id && m.kind == kind; });
  app.era_jobs.push_back(EraJobMark{contact_id, kind, nonce});
}

const EraJobMark* era_job_of(const AppState& app, const Id32& contact_id, EraJobKind kind) {
  auto at = std::ranges::find_if(app.era_jobs, [&](const EraJobMark& m) { return m.contact_id == contact_id && m.kind == kind; });
  return at == app.era_jobs.end() ? nullptr : &*at;
}

bool take_era_job(AppState& app, const Id32& contact_id, EraJobKind kind, const Id32& nonce) {
  return std::erase_if(app.era_jobs, [&](const EraJobMark& m) {
           return m.contact_id == contact_id && m.kind == kind && m.nonce == nonce;
         }) != 0;
}

bool post_era_step(AppState& app, std::move_only_function<EraStepResult()> work) {
  // The result is sent before the wake, so the woken loop finds it in era_results.
  return qorvat::app::post_boxed_job(app.braid_worker, [tx = app.era_results.tx, work = std::move(work),
                                           wake = app.event_wake]() mutable {
    (void)tx.send(work());
    base::post_event(wake, kKeygenWake);
  });
}

}  // namespace qorvat::app::era
