#pragma once
// Bond offers: a group a friend offered us, parked until the user binds. One
// document per group under entry "bond-offer" of the group id, and the list of
// parked group ids ("bond-offers").

#include <cstdint>
#include <vector>

#include <expected>

#include "base/clock.hpp"
#include "qorvat/groups/records.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qxd/schema.hpp"
#include "yelb/device_vault.hpp"
#include "yelb/error.hpp"

namespace qorvat::groups {

struct BondOffer {
  types::Id32 group_id{};
  RosterRecords snapshot;  // the offered roster
  types::Id32 sponsor{};  // the friend who offered it
  std::int64_t row_osc = 0;  // OrvenTime ticks of the row that carried it
  bool accepted = false;
  friend bool operator==(const BondOffer&, const BondOffer&) = default;
};

// Section "bond_offer": sponsor, row_osc, accepted, snapshot.
qxd::SectionSchema bond_offer_schema();

// Stores the offer under "bond-offer" of its group id: sponsor, row_osc as an
// e6 time, accepted as 0 or 1, the snapshot as a roster document. The
// encoder's or the vault's error when either fails.
std::expected<void, yelb::YelbError> encode_bond_offer(const BondOffer& offer, yelb::DeviceVault& vault,
                                                      base::Clock& clock = base::system_clock());

// Stores the offer and enters its group into the list "bond-offers" when it
// is not there yet; the first storage error (the offer may then be stored and
// not listed).
std::expected<void, yelb::YelbError> park_bond_offer(const BondOffer& offer, yelb::DeviceVault& vault,
                                                    base::Clock& clock = base::system_clock());

// The offers of the stored list that load, in list order. An unreadable list
// logs "MOLECULE: offer index load failed: {}" and gives none; an offer whose
// document is missing is skipped silently, one that does not load logs
// "MOLECULE: offer {} failed to load: {}" and is skipped.
std::vector<BondOffer> load_bond_offers(yelb::DeviceVault& vault);

}  // namespace qorvat::groups
