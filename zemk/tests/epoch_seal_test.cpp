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
  input.push_back(1);
  input.insert(input.end(), secret.begin(), secret.end());
  for (char ch : std::string_view("chain_sync")) input.push_back(static_cast<std::uint8_t>(ch));
  return primitives::blake3(input);
}

TEST(EpochSeal, TheChainSyncKeyIsTheOneTheReceivingSiblingDerives) {
  std::array<std::uint8_t, 32> secret{};
  for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const base::Secret<32> key = chain_sync_key(secret);
  const auto expected = receiver_chain_sync_key(secret);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), key.span().begin()));

  std::array<std::uint8_t, 32> next_epoch = secret;
  next_epoch[0] ^= 1;
  EXPECT_FALSE(chain_sync_key(next_epoch) == key) << "another epoch's secret gives another key";
  EXPECT_FALSE(epoch_seal_key(secret, "other") == key) << "the label is part of the key";
}

}  // namespace
}  // namespace zemk
