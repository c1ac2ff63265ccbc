/*
 * Tests the triple hash against a second computation and the system hash against its parts.
 * xor_of_three joins nothing itself: it takes the data in one piece, hashes it with one-shot calls
 * and XORs the results, so it shares no streaming code with evp_digest. The system hash test uses
 * mixed_prefix on both sides, so a change inside the prefix shows only in the pinned values.
 */
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/crypto/system_hash.hpp"

namespace qorvat::crypto {
namespace {

// One-shot digest through OpenSSL's simplest call, apart from the hash under test.
base::Bytes one_shot(const EVP_MD* md, base::ByteView data) {
  // The buffer takes the full digest, 32 bytes for SHA3-256 and 64 for SHA-512; xor_of_three reads
  // the first 32 of either.
  base::Bytes out(EVP_MD_size(md));
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr), 1);
  return out;
}

Hash32 xor_of_three(base::ByteView data) {
  const auto b = primitives::blake3(data);
  const auto s3 = one_shot(EVP_sha3_256(), data);
  const auto s512 = one_shot(EVP_sha512(), data);
  Hash32 out{};
  for (std::size_t i = 0; i < 32; ++i) out[i] = b[i] ^ s3[i] ^ s512[i];
  return out;
}

TEST(TripleHash, IsTheXorOfTheThreeHashesOverTheConcatenation) {
  // Longer than a BLAKE3 chunk of 1024 bytes, so the hash has to join several chunks.
  const base::Bytes long_input(5000, 0xA5);
  struct Case {
    const char* what;
    std::vector<std::string> parts;
  } cases[] = {
      {"empty", {}},
      {"one empty part", {""}},
      {"one part", {"QORVAT"}},
      {"split parts", {"QOR", "", "VAT"}},
  };
  for (const auto& c : cases) {
    std::string joined;
    std::vector<base::ByteView> views;
    for (const auto& p : c.parts) {
      joined += p;
      // The view points into the string held by the case, which is why p is a reference: a copy
      // would be gone before the views are hashed.
      views.push_back(base::as_bytes(p));
    }
    // The split parts join to the same bytes as the single part, so where the input is cut must
    // not affect the hash.
    EXPECT_EQ(triple_hash(std::span<const base::ByteView>(views)), xor_of_three(base::as_bytes(joined))) << c.what;
  }
  EXPECT_EQ(triple_hash({base::ByteView(long_input)}), xor_of_three(long_input));
}

TEST(SystemHash, HashesTheMixedPrefixBeforeTheInput) {
  const auto input = base::as_bytes("QORVAT_ERA_FRESH_v\x01");
  const auto prefix = detail::mixed_prefix(input);
  EXPECT_EQ(system_hash(input), triple_hash({base::ByteView(prefix), input}));
  // Swapping the two parts must change the result, which shows that the order is fixed.
  EXPECT_NE(system_hash(input), triple_hash({input, base::ByteView(prefix)}));
  // The hardened hash shares the prefix but ends differently.
  EXPECT_NE(system_hash(input), hardened_hash(input));
  // With an empty input the triple hash covers the 48 prefix bytes alone.
  EXPECT_EQ(system_hash({}), triple_hash({base::ByteView(detail::mixed_prefix({}))}));
}

// The program's constants are fixed for ever: these values must never move.
TEST(SystemHash, Pinned) {
  EXPECT_EQ(base::to_hex(system_hash({})), "8f3c5f1d2e265ff8b6727e545d33bff42e99a3b2eb7eeb56030406128f279bb8");
  EXPECT_EQ(base::to_hex(system_hash(base::as_bytes("QORVAT_ERA_TAG_v\x01"))),
            "41e8124b7f45d389c33a4d1161a3d15d1ba78a3232ce7e2c872733850be5c03f");
}

}  // namespace
}  // namespace qorvat::crypto
