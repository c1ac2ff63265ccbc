#include "qorvat/crypto/ceremony_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace qorvat::crypto {
namespace {

// Every byte of the buffer's allocation, in use or not.
template <class T, class A>
bool allocation_is_zero(const std::vector<T, A>& v) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(v.data());
  return std::all_of(p, p + v.capacity() * sizeof(T), [](std::uint8_t b) { return b == 0; });
}

TEST(CeremonyKeys, ZeroizeWipesEveryBufferOverItsWholeCapacity) {
  EphemeralKeySet keys;
  for (std::size_t i = 0; i < keys.byte_keys.size(); ++i) {
    auto& b = keys.byte_keys[i];
    b.assign(64 + i, static_cast<std::uint8_t>(0xA0 + i));
    b.resize(10);  // the shrink leaves key bytes past the end
  }
  keys.word_key.assign(40, 0x0123456789ABCDEFull);
  keys.word_key.resize(3);
  keys.x25519_secret[0] = 0x77;
  keys.x25519_secret[31] = 0x78;
  std::vector<std::size_t> capacities;
  for (const auto& b : keys.byte_keys) capacities.push_back(b.capacity());

  zeroize_key_material(keys);

  for (std::size_t i = 0; i < keys.byte_keys.size(); ++i) {
    EXPECT_TRUE(keys.byte_keys[i].empty()) << i;
    EXPECT_EQ(keys.byte_keys[i].capacity(), capacities[i]) << i;
    EXPECT_TRUE(allocation_is_zero(keys.byte_keys[i])) << i;
  }
  EXPECT_TRUE(keys.word_key.empty());
  EXPECT_GE(keys.word_key.capacity(), 40u);
  EXPECT_TRUE(allocation_is_zero(keys.word_key));
  EXPECT_TRUE(keys.x25519_secret == base::Secret<32>());

  // A set already wiped, or never filled, wipes again without harm.
  zeroize_key_material(keys);
  EphemeralKeySet empty;
  zeroize_key_material(empty);
  EXPECT_TRUE(empty.word_key.empty());
}

}  // namespace
}  // namespace qorvat::crypto
