/*
 * Builds fixtures with real signatures: a fleet chain made of a genesis op and an add for each
 * further device, and an address record with its blob of eggs. Chain ops are built strictly in
 * order, because each add takes the hash of the op before it. The first device signs every op,
 * while a joining device signs only its own consent. The address record is filled and signed first
 * and gets the digest of its eggs last.
 */
#include "zemk/testing/fleet_fixtures.hpp"

#include <algorithm>

#include "qxd/egg_list.hpp"
#include "zemk/fleet_fold.hpp"

namespace zemk::testing {
namespace {

FleetOp signed_by(FleetOp op, const DeviceSigner& by) {
  op.signer = by.ed25519_public_key();
  op.eggs = to_eggs(by.sign(fleet_op_signing_bytes(op), 1));
  return op;
}

}  // namespace

std::vector<FleetOp> fleet_chain_of(const Key32& hp, std::span<const DeviceSigner> devices, std::int64_t genesis_time) {
  std::vector<FleetOp> chain;
  if (devices.empty()) return chain;
  FleetOp genesis;
  genesis.kind = FleetOpKind::genesis;
  genesis.hp = hp;
  genesis.device = devices[0].ed25519_public_key();
  genesis.time = genesis_time;
  genesis.identity.fill(0x66);
  chain.push_back(signed_by(genesis, devices[0]));
  for (std::size_t i = 1; i < devices.size(); ++i) {
    FleetOp add;
    add.kind = FleetOpKind::add;
    add.hp = hp;
    // The previous op already carries its eggs here, so it must be complete before its hash is
    // taken.
    add.prev = fleet_op_hash(chain.back());
    add.device = devices[i].ed25519_public_key();
    // Adds are 500 apart: with a genesis time of 1000, the second device joins at 1500 and the
    // third at 2000.
    add.time = genesis_time + static_cast<std::int64_t>(i) * 500;
    add.consent_time = add.time;
    add.consent = to_eggs(devices[i].sign(bind_request_message(hp, add.device, add.time), 1));
    chain.push_back(signed_by(add, devices[0]));
  }
  return chain;
}

SignedAddressRecord signed_address_record(const primitives::Ed25519KeyPair& device, const Key32& owner,
                                          const std::array<std::uint8_t, 16>& ip, std::uint16_t port,
                                          const std::array<std::uint8_t, 16>& lan) {
  SignedAddressRecord out;
  auto& r = out.record;
  r[0] = kRecordAddress;
  const auto key = device.public_key();
  std::copy(key.begin(), key.end(), r.begin() + record_field::kAddressDevice);
  std::copy(owner.begin(), owner.end(), r.begin() + record_field::kAddressOwner);
  std::copy(ip.begin(), ip.end(), r.begin() + 65);
  // The port is stored low byte first: 443 (0x01BB) gives 0xBB, then 0x01. The address before it
  // fills bytes 65 to 80, the LAN address after it bytes 83 to 98.
  r[81] = static_cast<std::uint8_t>(port & 0xFF);
  r[82] = static_cast<std::uint8_t>(port >> 8);
  std::copy(lan.begin(), lan.end(), r.begin() + 83);
  const auto sig = device.sign(phonebook_address_message(r));
  const qxd::Egg egg{0, base::Bytes(sig.begin(), sig.end())};
  const base::Bytes lists[] = {qxd::encode_egg_list({&egg, 1})};
  out.eggs = encode_eggs_blob(lists);
  const auto digest = phonebook_eggs_digest(out.eggs);
  std::copy(digest.begin(), digest.end(), r.begin() + record_field::kAddressDigest);
  return out;
}

}  // namespace zemk::testing
