#pragma once
// A party's ceremony records in the vault: its contact record ("state") and
// the round's key pairs and slots, each under entry_key of that name and the
// party id.

#include <expected>

#include "qorvat/storage/entry_key.hpp"
#include "yelb/device_vault.hpp"
#include "yelb/error.hpp"

namespace qorvat::storage {

// Deletes "state", then "keypairs", then "slots"; stops at the first failure
// and returns it. An entry already gone counts as deleted.
std::expected<void, yelb::YelbError> delete_clutch_records(Qualifier party, yelb::DeviceVault& vault);

}  // namespace qorvat::storage
