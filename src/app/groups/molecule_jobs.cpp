/*
 * Moves slow key work onto the seal worker and brings its results back into the app state. A
 * posted job sends its result down the app.molecule_jobs channel and wakes the event loop, and
 * take_molecule_jobs then drains the channel and hands each result to its handler by type.
 */
#include "qorvat/app/groups/molecule_jobs.hpp"

#include <utility>

#include "qorvat/app/ceremony/clutch_workers.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/groups/era_mint.hpp"
#include "qorvat/app/groups/era_wrap_intake.hpp"
#include "qorvat/app/groups/frame_handling.hpp"
#include "qorvat/app/groups/group_actions.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

// The work runs on the worker, so it should carry what it needs by value, as the bundle job in
// save_molecule_state does with its group and era, and leave AppState to the handlers.
void post_molecule_job(AppState& app, std::move_only_function<MoleculeJobResult()> work) {
  (void)qorvat::app::post_boxed_job(app.seal_worker, [tx = app.molecule_jobs.tx, work = std::move(work),
                                         wake = app.event_wake]() mutable {
    (void)tx.send(work());
    // The wake follows the send. The other way round, the loop could drain an empty channel and
    // leave the result lying until some later wake.
    base::post_event(wake, kKeygenWake);
  });
}

bool take_molecule_jobs(AppState& app) {
  bool any = false;
  // Drains the channel until it is empty, so one call also takes results whose wakes came close
  // together.
  while (auto result = app.molecule_jobs.rx.try_recv()) {
    any = true;
    if (auto* made = std::get_if<BundleMaterial>(&*result)) {
      switch (made->use) {
        case BundleUse::found: finish_founding(app, std::move(*made)); break;
        case BundleUse::join: finish_join(app, std::move(*made)); break;
        case BundleUse::publish: take_bundle_material(app, std::move(*made)); break;
      }
    } else if (auto* sealed = std::get_if<MintSealed>(&*result)) {
      // A wrap that came in while it was sealed is taken first, as it came first.
      if (era_wrap_opening(app, sealed->group)) {
        app.mints_behind_wraps.push_back(std::move(*sealed));
      } else {
        take_mint_sealed(app, std::move(*sealed));
      }
    } else if (auto* opened = std::get_if<WrapOpened>(&*result)) {
      take_wrap_opened(app, std::move(*opened));
    } else {
      // Last alternative: a result type added without a branch of its own would land here and make
      // std::get throw.
      take_join_wrap_opened(app, std::move(std::get<JoinWrapOpened>(*result)));
    }
  }
  // Runs after the drain, when wraps opened in this pass have been taken and the mints parked
  // behind them can be looked at again.
  resume_held_mints(app);
  return any;
}

}  // namespace qorvat::app
