/*
 * Deletes a party's three entries in turn and stops at the first error, so earlier ones may
 * already be gone.
 */
#include "qorvat/storage/clutch_records.hpp"

#include <string_view>

namespace qorvat::storage {

std::expected<void, yelb::YelbError> delete_clutch_records(Qualifier party, yelb::DeviceVault& vault) {
  for (std::string_view name : {entry_names::state, std::string_view("keypairs"), std::string_view("slots")}) {
    if (auto gone = vault.delete_entry(entry_key(name, party)); !gone) return gone;
  }
  return {};
}

}  // namespace qorvat::storage
