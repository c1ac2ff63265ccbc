#pragma once
// Bond offers: a group a friend offered us, parked until the user binds. One
// document per group under entry "bond-offer" of the group id, and the list of
// parked group ids ("bond-offers").

#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qxd/schema.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::groups {

struct BondOffer {
  types::Id32 group_id{};
  base::Bytes snapshot;  // the offered roster document
  types::Id32 sponsor{};  // the friend who offered it
  std::int64_t row_osc = 0;  // OrvenTime ticks of the row that carried it
  bool accepted = false;
  friend bool operator==(const BondOffer&, const BondOffer&) = default;
};

// Section "bond_offer": sponsor, row_osc, accepted, snapshot.
qxd::SectionSchema bond_offer_schema();

// The offers of the stored list that load, in list order. An unreadable list
// logs "MOLECULE: offer index load failed: {}" and gives none; an offer whose
// document is missing is skipped silently, one that does not load logs
// "MOLECULE: offer {} failed to load: {}" and is skipped.
std::vector<BondOffer> load_bond_offers(yelb::DeviceVault& vault);

}  // namespace qorvat::groups
