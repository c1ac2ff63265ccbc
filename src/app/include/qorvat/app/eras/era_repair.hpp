#pragma once
// Era repair: the one place that turns the cadence, a nudge, a peer seen on
// another era or a fleet that holds no newer era into a verdict for one
// friend, logs it on one line and carries it out: hold, ask our siblings for
// a newer era, propose a light ratchet, or arm a heavy weave. UI thread only.

#include <array>
#include <cstddef>
#include <cstdint>

#include "qorvat/types/contact.hpp"
#include "qorvat/types/era_keys.hpp"
#include "qorvat/types/era_repair.hpp"
#include "qorvat/app/eras/era_verdict.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::era {

using Key32 = std::array<std::uint8_t, 32>;

// One repair run for the contact at `contact`; nothing for an index out of
// range, a contact without a friendship id, or a friendship without chains.
void run_era_repair(AppState& app, std::size_t contact, const types::EraRepairTrigger& trigger);

// The facts of a run for the contact at `contact` (a valid index whose
// friendship has chains); a StaleEraObserved run also records the observation.
EraFacts gather_era_facts(AppState& app, std::size_t contact, const types::EraRepairTrigger& trigger);

// The light-ratchet proposal: the lower party's Init (its keys made on a job
// worker, the Init sent when they are back), the higher party's Nudge.
void propose_light_ratchet(AppState& app, std::size_t contact);

// Our Init's key material came back from the job worker: the Init goes out
// when the friendship is still where the proposal left it.
void on_era_material(AppState& app, const Key32& contact_id, types::EraEphemeral ephemeral);

// A sibling answered our era pull for `token` with a miss; once every live
// sibling has, the pull ends and the friend's repair runs with FleetAllMissed.
void on_era_pull_all_missed(AppState& app, const Key32& token, const Key32& device);

// The live siblings: not locked out, and not marked offline (presence heard and not online).
bool live_sibling(const types::Contact& c);

}  // namespace qorvat::app::era
