#pragma once
// The settings store as the vault holds it.

#include "qorvat/storage/fleet_settings.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::storage {

// The store kept under "settings" of the vault's identity seed, owned by
// `own_device`. A missing entry or a failed read gives an empty store; an entry
// that does not decode gives an empty store and one line in the log (the entry
// stays as it is until the next persist). Calling this before the vault's
// identity is set is a broken invariant.
FleetSettings load_settings_store(yelb::DeviceVault& vault, const zemk::Bytes32& own_device);

}  // namespace qorvat::storage
