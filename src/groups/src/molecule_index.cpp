/*
 * Keeps the list of known molecule ids in the vault and finds rosters in memory by id or by token.
 * Adding an id is a read, a search and a save of the whole list.
 */
#include "qorvat/groups/molecule_index.hpp"

#include <algorithm>

#include "yelb/named_lists.hpp"

namespace qorvat::groups {

std::expected<std::vector<Id32>, yelb::YelbError> load_molecule_index(yelb::DeviceVault& vault) {
  return yelb::load_molecule_list(vault);
}

std::expected<bool, yelb::YelbError> add_to_molecule_index(const Id32& molecule_id, yelb::DeviceVault& vault,
                                                           base::Clock& clock) {
  auto index = load_molecule_index(vault);
  if (!index) return std::unexpected(std::move(index.error()));
  // An id already listed gives false and skips the save, so the list gains no duplicate.
  if (std::ranges::find(*index, molecule_id) != index->end()) return false;
  index->push_back(molecule_id);
  if (auto saved = yelb::save_molecule_list(vault, *index, clock); !saved) return std::unexpected(saved.error());
  return true;
}

// The caller keeps position between calls, starting at 0. It is moved past a match before the
// return, so the next call goes on with the roster after it; null means the end was reached.
const MoleculeRoster* find_roster_by_token(std::span<const MoleculeRoster> rosters, std::size_t& position,
                                           const Id32& token) {
  while (position < rosters.size()) {
    const MoleculeRoster& r = rosters[position++];
    if (types::molecule_token_key(r.molecule_id) == token) return &r;
  }
  return nullptr;
}

// The pointer leads into the caller's storage and lasts no longer than that roster stays in place.
MoleculeRoster* find_roster(std::span<MoleculeRoster> rosters, const Id32& molecule_id) {
  const auto at = std::ranges::find(rosters, molecule_id, &MoleculeRoster::molecule_id);
  return at == rosters.end() ? nullptr : &*at;
}

const MoleculeRoster* find_roster(std::span<const MoleculeRoster> rosters, const Id32& molecule_id) {
  const auto at = std::ranges::find(rosters, molecule_id, &MoleculeRoster::molecule_id);
  return at == rosters.end() ? nullptr : &*at;
}

}  // namespace qorvat::groups
