#pragma once
// The fold of our own fleet chain: the sibling contacts follow its member
// devices, a sibling's countersigned departure of this device ends our
// session, the fleet tip our pongs tell only grows, the phonebook registry
// follows a changed member list, and each report starts the next fetch of
// our chain for its scheme report.

#include <functional>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/event_wake.hpp"
#include "qorvat/app/protocol/fleet_fold_state.hpp"
#include "service_client/zemk_calls.hpp"

namespace qorvat::app {

struct AppState;
struct FoldPass;

// One report about our own identity, in the fold pass. A report that is not
// present or names no member changes no sibling and approves no departure: a
// service answering "no chain" must not strip the device of its fleet.
void apply_own_fold(AppState& app, const FoldReport& report, FoldPass& pass);

// Raises `mark` to `tip` (never lowers it).
void raise_fleet_tip(std::atomic<std::int64_t>& mark, std::int64_t tip);

// The worker's body: fetches and folds our fleet chain under `identity` and
// posts its scheme report (each member's declared schemes, a device without a
// declaration counting as Ed25519 only; the chain-locked devices; the member
// count; the floor). A failed fetch or no chain posts nothing. Wakes the loop.
void own_fleet_fold_worker(const service_client::ZemkEndpoint& endpoint, const FoldKey& identity, base::Clock& clock,
                           base::Sender<SchemeReport> reports, const base::EventWake& wake);

// Starts the worker on a thread of its own, the report channel made on first
// use; nothing without the service's clients.
void spawn_own_fleet_fold(AppState& app, const FoldKey& identity);

}  // namespace qorvat::app
