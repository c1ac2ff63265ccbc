#pragma once
// The one way the program gets the device vault for an identity: pins the
// device id that names the vault files, opens the device vault (or takes the
// one already open), binds it to the identity on first use and refuses any
// other identity afterwards, and sets the blob-naming key.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>

#include "qorvat/services/services.hpp"
#include "yelb/device_vault.hpp"
#include "yelb/error.hpp"

namespace qorvat::network {

// `device_id` must be the id of the vault the caller means (the one naming its
// files): a different id names, and opens, a different vault. On failure the
// vault stays as it was bound and the blob-naming key is left alone; the
// device id stays pinned.
std::expected<std::shared_ptr<yelb::DeviceVault>, yelb::YelbError> device_vault_set_identity(
    services::Services& services, std::span<const std::uint8_t, 32> blob_name_seed,
    std::span<const std::uint8_t, 32> identity_seed, const yelb::DeviceId& device_id);

}  // namespace qorvat::network
