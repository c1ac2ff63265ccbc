#pragma once
// The group index (the vault's list of held groups) and finding a held roster
// by the token its group's frames travel under.

#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "qorvat/groups/records.hpp"
#include "yelb/device_vault.hpp"
#include "yelb/error.hpp"

namespace qorvat::groups {

// The group ids in index order; empty when no index is stored.
std::expected<std::vector<Id32>, yelb::YelbError> load_molecule_index(yelb::DeviceVault& vault);

// Appends the id and stores the whole index; false when it was listed already.
std::expected<bool, yelb::YelbError> add_to_molecule_index(const Id32& molecule_id, yelb::DeviceVault& vault,
                                                           base::Clock& clock = base::system_clock());

// The first held roster at or after `position` whose group token is `token`;
// `position` moves past it (or to the end). A group id itself is no token.
const MoleculeRoster* find_roster_by_token(std::span<const MoleculeRoster> rosters, std::size_t& position,
                                           const Id32& token);

// The first held roster of the group; null without one.
MoleculeRoster* find_roster(std::span<MoleculeRoster> rosters, const Id32& molecule_id);
const MoleculeRoster* find_roster(std::span<const MoleculeRoster> rosters, const Id32& molecule_id);

}  // namespace qorvat::groups
