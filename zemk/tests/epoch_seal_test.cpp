/*
 * Pins the byte layout behind the fleet epoch keys by building each hash input by hand and
 * comparing its BLAKE3 digest with the derived key. The inputs are a tag text, one version byte
 * and then the parts, joined without lengths or separators. A change to a tag, to the order of the
 * parts or to the width of a number fails here, where it would otherwise leave two devices with
 * different keys.
 */
#include "zemk/epoch_seal.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "primitives/blake3.hpp"

namespace zemk {
namespace {

// The receiving sibling's derivation, written out byte by byte.
primitives::Blake3Digest receiver_chain_sync_key(const std::array<std::uint8_t, 32>& secret) {
  base::Bytes input;
  for (char ch : std::string_view("QORVAT_FLEET_EPOCH_SEAL_v")) input.push_back(static_cast<std::uint8_t>(ch));
  // The version is the byte 1, not the character '1', which would be 0x31.
  input.push_back(1);
  input.insert(input.end(), secret.begin(), secret.end());
  // The label comes last, after the secret, with no terminator.
  for (char ch : std::string_view("chain_sync")) input.push_back(static_cast<std::uint8_t>(ch));
  return primitives::blake3(input);
}

TEST(EpochSeal, TheChainSyncKeyIsTheOneTheReceivingSiblingDerives) {
  std::array<std::uint8_t, 32> secret{};
  // Gives 1, 8, 15 and so on up to 31 * 7 + 1 = 218. All bytes differ and none wraps past 255, so
  // a reversed or shifted secret would change the digest.
  for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const base::Secret<32> key = chain_sync_key(secret);
  const auto expected = receiver_chain_sync_key(secret);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), key.span().begin()));

  std::array<std::uint8_t, 32> next_epoch = secret;
  // Flips a single bit, the smallest change an epoch's secret can have.
  next_epoch[0] ^= 1;
  EXPECT_FALSE(chain_sync_key(next_epoch) == key) << "another epoch's secret gives another key";
  EXPECT_FALSE(epoch_seal_key(secret, "other") == key) << "the label is part of the key";
}

// Bytes of `tag`, the version byte, then the parts in order.
primitives::Blake3Digest tagged_digest(std::string_view tag, std::initializer_list<base::ByteView> parts) {
  base::Bytes input(tag.begin(), tag.end());
  input.push_back(1);
  for (base::ByteView p : parts) input.insert(input.end(), p.begin(), p.end());
  return primitives::blake3(input);
}

TEST(EpochSeal, TheNextEpochAndTheCustodyKeyHashTheirPartsInOrderWithNumbersLittleEndian) {
  std::array<std::uint8_t, 32> prev{}, root{}, fleet{};
  // Three different fills, so that exchanging any two of these parts changes the digest.
  prev.fill(0x11);
  root.fill(0x22);
  fleet.fill(0x33);
  // Two numbers of eight bytes each, lowest byte first: 0x0201 becomes 01 02 and six zeros, 8
  // becomes 08 and seven zeros. The first has two different bytes, so a wrong byte order would
  // show.
  const std::uint8_t numbers[16] = {0x01, 0x02, 0, 0, 0, 0, 0, 0, 0x08, 0, 0, 0, 0, 0, 0, 0};
  const auto expected = tagged_digest("QORVAT_FLEET_EPOCH_v", {prev, root, fleet, base::ByteView(numbers, 16)});
  const base::Secret<32> next = hash_fleet_epoch(prev, root, fleet, 0x0201, 8);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), next.span().begin()));
  EXPECT_FALSE(hash_fleet_epoch(prev, root, fleet, 8, 0x0201) == next) << "fe and ek keep their places";
  EXPECT_FALSE(hash_fleet_epoch(root, prev, fleet, 0x0201, 8) == next);

  // The custody key depends on the fleet value alone, under a tag of its own.
  const auto custody = tagged_digest("QORVAT_FLEET_EPOCH_CUSTODY_v", {fleet});
  const base::Secret<32> key = epoch_custody_key(fleet);
  EXPECT_TRUE(std::equal(custody.begin(), custody.end(), key.span().begin()));
}

}  // namespace
}  // namespace zemk
