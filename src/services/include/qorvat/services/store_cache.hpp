#pragma once
// The process-wide vault handle cached for an identity. Storage jobs that must
// not open a vault of their own (the vault status job, the blob census) take it
// from here, and only while it belongs to the identity that is signed in.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "yelb/device_vault.hpp"

namespace qorvat::services {

using IdentityTag = std::array<std::uint8_t, 32>;

// The cached handle when it belongs to the current identity, else null.
std::shared_ptr<yelb::DeviceVault> cached_store_for_identity();

// Caches `vault` as the handle of `identity` (null forgets the cached handle).
void cache_store_for_identity(std::shared_ptr<yelb::DeviceVault> vault, const IdentityTag& identity);
// The identity that is signed in; none after a lock or before attestation.
void set_current_identity(std::optional<IdentityTag> identity);

}  // namespace qorvat::services
