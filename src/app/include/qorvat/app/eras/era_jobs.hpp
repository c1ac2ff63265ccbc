#pragma once
// The era steps a contact has on a job worker. Key generation, encapsulation
// and decapsulation leave the UI thread; a step is marked per contact while
// its job runs, and a result whose mark was replaced or dropped meanwhile is
// discarded when it comes back.

#include <cstddef>
#include <functional>
#include <optional>

#include "qorvat/app/eras/era_state.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::era {

// Marks the contact's step of `kind` (replacing its mark of that kind).
void mark_era_job(AppState& app, const Id32& contact_id, EraJobKind kind, const Id32& nonce = {});
const EraJobMark* era_job_of(const AppState& app, const Id32& contact_id, EraJobKind kind);
// Removes the mark; false when there was none for that nonce.
bool take_era_job(AppState& app, const Id32& contact_id, EraJobKind kind, const Id32& nonce = {});

// Runs `work` on the braid worker; its result comes back on the era channel
// and wakes the event loop. False when the worker did not take it.
bool post_era_step(AppState& app, std::move_only_function<EraStepResult()> work);

}  // namespace qorvat::app::era
