#pragma once
// Making fleet ops: a version-2 op from its fields, signed by the device.

#include <cstdint>
#include <optional>

#include "qxd/egg_list.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_op.hpp"

namespace zemk {

struct FleetConsent {
  std::int64_t time = 0;
  qxd::EggList eggs;
};

struct FleetCheckpoint {
  Key32 commit{};
  std::uint64_t k = 0;
  std::uint64_t fanout_epoch = 0;
};

// A version-2 op with the given fields (the rest neutral, no identity binding),
// its eggs signed over its signing bytes: with the full key set one per scheme in
// `schemes` (Ed25519 always first), with the Ed25519 key alone a single Ed25519 egg.
FleetOp sign_fleet_op(const DeviceSigner& signer, const Key32& hp, const Key32& prev, FleetOpKind kind,
                      const Key32& device, std::int64_t time, const Key32& signer_key, const Key32& identity,
                      std::optional<FleetConsent> consent, std::optional<FleetCheckpoint> checkpoint,
                      std::optional<KeyBundle> bundle, std::uint16_t schemes);

}  // namespace zemk
