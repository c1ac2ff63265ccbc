#pragma once
// The groups as the application holds them: the group table, each group's
// local state and the parked bond offers, each found by its group id; the
// group jobs on the seal worker and the refused frames held for the pump; the
// members owed rows of ours that no route reached yet.

#include <utility>
#include <vector>

#include "qorvat/groups/bond_offers.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/groups/molecule_local.hpp"
#include "qorvat/groups/records.hpp"
#include "qorvat/app/groups/molecule_jobs.hpp"

namespace qorvat::app {

// A standing member, no friend, owed rows of ours in the group before a route
// reached it (its fleet not folded yet).
struct MissedMember {
  types::Id32 group{};
  types::Id32 member{};
  friend bool operator==(const MissedMember&, const MissedMember&) = default;
};

struct GroupFields : MoleculeJobFields {
  // The held rosters, one per group (the first of a group id counts).
  std::vector<groups::MoleculeRoster> molecules;
  std::vector<std::pair<types::Id32, groups::MoleculeLocal>> molecule_locals;
  std::vector<groups::BondOffer> bond_offers;
  // Members whose owed rows go to them once their fleets fold.
  std::vector<MissedMember> members_not_reached;
};

}  // namespace qorvat::app
