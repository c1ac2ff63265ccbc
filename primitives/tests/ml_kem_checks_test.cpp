// The input checks of ML-KEM-1024: an encapsulation key with a coefficient of q
// or more and a decapsulation key whose stored hash is wrong are refused.

#include <gtest/gtest.h>

#include "primitives/pq_kems.hpp"

namespace primitives {
namespace {

// The key with the 12-bit coefficient `index` of its packed vector set to `value`.
base::Bytes with_coefficient(base::Bytes key, std::size_t index, std::uint16_t value) {
  const std::size_t at = index / 2 * 3;
  if (index % 2 == 0) {
    key[at] = static_cast<std::uint8_t>(value);
    key[at + 1] = static_cast<std::uint8_t>((key[at + 1] & 0xF0) | (value >> 8));
  } else {
    key[at + 1] = static_cast<std::uint8_t>((key[at + 1] & 0x0F) | ((value & 0x0F) << 4));
    key[at + 2] = static_cast<std::uint8_t>(value >> 4);
  }
  return key;
}

TEST(MlKemChecks, EncapsulationKeyCoefficientsMustBeBelowQ) {
  const auto pair = kem_keypair(ml_kem_1024);
  constexpr std::size_t kLast = 1024 - 1;  // four polynomials of 256 coefficients
  struct Case { std::size_t index; std::uint16_t value; bool accepted; };
  const Case cases[] = {
      {0, 4095, false}, {0, 3329, false}, {0, 3328, true}, {0, 0, true},
      {1, 3329, false}, {kLast, 4095, false}, {kLast, 3328, true},
  };
  for (const auto& c : cases) {
    const auto key = with_coefficient(pair.public_key, c.index, c.value);
    auto enc = kem_encapsulate(ml_kem_1024, key);
    EXPECT_EQ(enc.has_value(), c.accepted) << c.index << " = " << c.value;
    if (!c.accepted && !enc) {
      EXPECT_EQ(enc.error(), "ML-KEM-1024: public key fails the modulus check");
    }
  }
}

TEST(MlKemChecks, DecapsulationKeyMustHoldTheHashOfItsEncapsulationKey) {
  const auto pair = kem_keypair(ml_kem_1024);
  auto enc = kem_encapsulate(ml_kem_1024, pair.public_key);
  ASSERT_TRUE(enc) << enc.error();
  ASSERT_EQ(*kem_decapsulate(ml_kem_1024, enc->ciphertext, pair.secret_key), enc->shared_secret);

  // The stored hash H(ek) sits at 3104..3135, the copy of ek at 1536..3103.
  for (std::size_t flip : {std::size_t{3104}, std::size_t{3135}, std::size_t{1536}, std::size_t{3103}}) {
    base::SecretBytes key = pair.secret_key;
    key[flip] ^= 0x01;
    auto dec = kem_decapsulate(ml_kem_1024, enc->ciphertext, key);
    ASSERT_FALSE(dec) << flip;
    EXPECT_EQ(dec.error(), "ML-KEM-1024: secret key fails the hash check");
  }
  // The secret vector and z are not covered by the hash: a flip there is implicit rejection.
  base::SecretBytes key = pair.secret_key;
  key[3140] ^= 0x01;
  auto dec = kem_decapsulate(ml_kem_1024, enc->ciphertext, key);
  ASSERT_TRUE(dec);
}

}  // namespace
}  // namespace primitives
