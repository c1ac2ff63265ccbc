#pragma once
// Members who stopped standing in a held group, by whatever records made it
// so (a row received, an offer or a sibling's roster merged, records of our
// own): our rows every remaining device acknowledged are released (our own
// leave among them ends the group here, its keys wiped), each departure is
// logged, and the era owner alone mints the next era, once.

#include <vector>

#include "qorvat/groups/records.hpp"

namespace qorvat::app {

struct AppState;

// The standing members of the held roster of `group`, ascending; none without one.
std::vector<groups::Id32> standing_in_held(const AppState& app, const groups::Id32& group);

// The members of `before` that no longer stand in the held roster of `group`
// ("MOLECULE: {} left {} — {} standing remain; minting the next era" on the
// era owner, "…; the era owner {} mints the next era" elsewhere). Nothing
// without a departure or a held roster.
void after_molecule_departures(AppState& app, const groups::Id32& group, const std::vector<groups::Id32>& before);

}  // namespace qorvat::app
