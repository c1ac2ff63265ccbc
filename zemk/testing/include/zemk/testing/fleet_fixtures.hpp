#pragma once
// Fleets and phonebook records for tests: a signed chain of devices (the first
// one's genesis, then the first adding each of the others) and a signed
// address record of a device.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_op.hpp"
#include "zemk/phonebook.hpp"

namespace zemk::testing {

std::vector<FleetOp> fleet_chain_of(const Key32& hp, std::span<const DeviceSigner> devices,
                                    std::int64_t genesis_time = 1'000'000'000'000'000);

struct SignedAddressRecord {
  PhonebookRecord record{};
  base::Bytes eggs;
};
// The record of `device` for `owner`: 16 IP bytes, the port and 16 LAN bytes.
SignedAddressRecord signed_address_record(const primitives::Ed25519KeyPair& device, const Key32& owner,
                                          const std::array<std::uint8_t, 16>& ip, std::uint16_t port,
                                          const std::array<std::uint8_t, 16>& lan = {});

}  // namespace zemk::testing
