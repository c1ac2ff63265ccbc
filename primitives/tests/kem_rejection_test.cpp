/*
 * Checks how kem_decapsulate_reporting treats ciphertexts that were altered or made for another
 * key. For HQC-256 it must fail with a kind that separates a rejected ciphertext from one of the
 * wrong size, while for ML-KEM-1024 it must succeed with a different secret. Both tests also
 * decapsulate the untouched ciphertext, so refusing everything would not pass.
 */
#include <gtest/gtest.h>

#include "primitives/pq_kems.hpp"

namespace primitives {
namespace {

// Takes its argument by value, so the caller's ciphertext stays intact for the next case.
base::Bytes flip_bit(base::Bytes b, std::size_t at) {
  b[at] ^= 0x01;
  return b;
}

TEST(KemDecapsulateReporting, HqcReportsWhatItRejects) {
  const auto pair = kem_keypair(hqc_256);
  const auto other = kem_keypair(hqc_256);
  const auto enc = kem_encapsulate(hqc_256, pair.public_key);
  ASSERT_TRUE(enc);
  // A well-formed ciphertext of the right size, so only decapsulating it with the wrong key can
  // show that it does not belong.
  const auto to_other = kem_encapsulate(hqc_256, other.public_key);
  ASSERT_TRUE(to_other);

  const auto good = kem_decapsulate_reporting(hqc_256, enc->ciphertext, pair.secret_key);
  ASSERT_TRUE(good) << good.error().text;
  EXPECT_EQ(*good, enc->shared_secret);

  struct Case {
    const char* what;
    base::Bytes ciphertext;
    KemFailure want;
  } cases[] = {
      {"a flipped bit early", flip_bit(enc->ciphertext, 0), KemFailure::rejected},
      {"a flipped bit late", flip_bit(enc->ciphertext, enc->ciphertext.size() - 20), KemFailure::rejected},
      {"made for another key", to_other->ciphertext, KemFailure::rejected},
      {"one byte short", base::Bytes(enc->ciphertext.begin(), enc->ciphertext.end() - 1), KemFailure::wrong_size},
  };
  for (const auto& c : cases) {
    const auto got = kem_decapsulate_reporting(hqc_256, c.ciphertext, pair.secret_key);
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error().kind, c.want) << c.what;
    // The plain verb keeps implicit rejection for the same right-sized ciphertext.
    if (c.want == KemFailure::rejected) {
      EXPECT_TRUE(kem_decapsulate(hqc_256, c.ciphertext, pair.secret_key)) << c.what;
    }
  }
  EXPECT_EQ(kem_decapsulate_reporting(hqc_256, flip_bit(enc->ciphertext, 3), pair.secret_key).error().text,
            "HQC-256: ciphertext rejected");
}

TEST(KemDecapsulateReporting, MlKemKeepsImplicitRejection) {
  const auto pair = kem_keypair(ml_kem_1024);
  const auto enc = kem_encapsulate(ml_kem_1024, pair.public_key);
  ASSERT_TRUE(enc);
  const auto tampered = kem_decapsulate_reporting(ml_kem_1024, flip_bit(enc->ciphertext, 0), pair.secret_key);
  ASSERT_TRUE(tampered);
  // The differing secret is the only sign of tampering here, so success from this call does not
  // prove that an ML-KEM ciphertext was genuine.
  EXPECT_NE(*tampered, enc->shared_secret);
  const auto good = kem_decapsulate_reporting(ml_kem_1024, enc->ciphertext, pair.secret_key);
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, enc->shared_secret);
}

}  // namespace
}  // namespace primitives
