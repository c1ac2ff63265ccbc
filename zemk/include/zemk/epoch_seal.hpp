#pragma once
// The fleet's epoch seal: the current epoch number and its secret, from which
// the keys of an epoch's sibling traffic are derived.

#include <cstdint>
#include <span>
#include <string_view>

#include "base/secret.hpp"

namespace zemk {

struct FleetEpochSeal {
  std::uint64_t epoch = 0;
  base::Secret<32> secret;
};

// BLAKE3 of "QORVAT_FLEET_EPOCH_SEAL_v", the byte 1, the epoch secret and `label`.
base::Secret<32> epoch_seal_key(std::span<const std::uint8_t, 32> epoch_secret, std::string_view label);

// The key that seals chain-sync checkpoints between siblings: epoch_seal_key
// with the label "chain_sync". Sender and receiver both derive it here.
base::Secret<32> chain_sync_key(std::span<const std::uint8_t, 32> epoch_secret);

// The key under which a device hands its spine state to a sibling that fell
// behind: BLAKE3 of "QORVAT_FLEET_EPOCH_CUSTODY_v", the byte 1 and the fleet key.
base::Secret<32> epoch_custody_key(std::span<const std::uint8_t, 32> fleet_key);

// The value of the epoch a settled root opens: BLAKE3 of "QORVAT_FLEET_EPOCH_v",
// the byte 1, the previous epoch's value, the root, the fleet key, then `fe`
// and `ek` as 8 bytes little-endian each.
base::Secret<32> hash_fleet_epoch(std::span<const std::uint8_t, 32> previous, std::span<const std::uint8_t, 32> root,
                                  std::span<const std::uint8_t, 32> fleet_key, std::uint64_t fe, std::uint64_t ek);

}  // namespace zemk
