#pragma once
// A group's state that belongs to this device alone: the friends it offered
// the group to and when, the mute switch and the phase. One document per group
// under entry "molecule-local" of the group id.

#include <cstdint>
#include <expected>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qxd/schema.hpp"
#include "yelb/device_vault.hpp"
#include "yelb/error.hpp"

namespace qorvat::groups {

using types::Id32;

struct MoleculeLocal {
  std::vector<std::pair<Id32, std::int64_t>> offered;  // (party, OrvenTime ticks)
  bool muted = false;
  std::uint8_t phase = 1;  // 0 binding, 1 member, 2 era stale here, 3 left
  friend bool operator==(const MoleculeLocal&, const MoleculeLocal&) = default;
};

// Section "molecule_local": muted, phase (stored as phase + 1), one
// offered_party and one offered_osc field per offer.
qxd::SectionSchema molecule_local_schema();

// Nothing stored gives the defaults. Errors: the vault's, Parse "group local
// failed verified read: {}". Parties that are not 32-byte hb values and times
// that are neither an e6 time nor an integer are skipped; parties and times pair
// up in order, the surplus of the longer list dropped. A phase stored outside
// 1..4 reads as 1.
std::expected<MoleculeLocal, yelb::YelbError> load_molecule_local(const Id32& group_id, yelb::DeviceVault& vault);

// Stores the record under "molecule-local" of the group id, as one document of
// the "molecule_local" section; the vault's error when the put fails.
std::expected<void, yelb::YelbError> write_molecule_local(const Id32& group_id, const MoleculeLocal& local,
                                                         yelb::DeviceVault& vault,
                                                         base::Clock& clock = base::system_clock());

}  // namespace qorvat::groups
