/*
 * Checks ChaCha20 in three ways: the IETF form against published vectors, the same form at the end
 * of its block counter, and XChaCha20 against the two simpler functions it is made of. The vector
 * test decodes hex from a JSON file and sends it all through one helper, so a keystream block is
 * just the encryption of 64 zero bytes. The other tests build their inputs in place and need no
 * vector file.
 */
#include "primitives/chacha20.hpp"

#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "base/testing/vectors.hpp"

namespace primitives {
namespace {

using base::testing::hex;

base::Bytes ietf_xor(const std::string& key, const std::string& nonce, std::uint32_t counter,
                     base::Bytes data) {
  // `data` is the helper's own copy; the cipher overwrites it in place, and returning it hands
  // back the output.
  const auto k = hex(key);
  const auto n = hex(nonce);
  EXPECT_EQ(k.size(), 32u);
  EXPECT_EQ(n.size(), 12u);
  auto r = chacha20_ietf_xor(std::span<const std::uint8_t, 32>(k.data(), 32),
                             std::span<const std::uint8_t, 12>(n.data(), 12), counter, data);
  EXPECT_TRUE(r.has_value());
  return data;
}

// RFC 8439 block functions (keystream over zeros) and encryptions.
TEST(ChaCha20, Rfc8439) {
  QORVAT_REQUIRE_VECTORS("chacha/rfc8439_chacha20.json");
  const auto doc = base::testing::read_vector_json("chacha/rfc8439_chacha20.json");

  const auto& b = doc["block_function_2_3_2"];
  EXPECT_EQ(base::to_hex(ietf_xor(b["key"], b["nonce"], b["block_counter"], base::Bytes(64))),
            b["serialized_block"].get<std::string>());
  for (const auto& t : doc["block_function_A_1"]) {
    EXPECT_EQ(base::to_hex(ietf_xor(t["key"], t["nonce"], t["block_counter"], base::Bytes(64))),
              t["keystream"].get<std::string>())
        << "A.1 #" << t["test_vector"];
  }
  const auto& e = doc["encryption_2_4_2"];
  EXPECT_EQ(base::to_hex(ietf_xor(e["key"], e["nonce"], e["initial_counter"],
                                  hex(e["plaintext"].get<std::string>()))),
            e["ciphertext"].get<std::string>());
  for (const auto& t : doc["encryption_A_2"]) {
    EXPECT_EQ(base::to_hex(ietf_xor(t["key"], t["nonce"], t["initial_block_counter"],
                                    hex(t["plaintext"].get<std::string>()))),
              t["ciphertext"].get<std::string>())
        << "A.2 #" << t["test_vector"];
  }
}

TEST(ChaCha20, IetfCounterMustNotWrap) {
  std::array<std::uint8_t, 32> key{};
  std::array<std::uint8_t, 12> nonce{};
  std::array<std::uint8_t, 65> data{};
  // 65 bytes take two blocks, the second for one byte. From 0xFFFFFFFE they use counters
  // 0xFFFFFFFE and 0xFFFFFFFF; starting one later, the second block would need 2^32, which 32 bits
  // cannot hold.
  EXPECT_TRUE(chacha20_ietf_xor(key, nonce, 0xFFFFFFFEu, data).has_value());  // 2 blocks fit
  EXPECT_FALSE(chacha20_ietf_xor(key, nonce, 0xFFFFFFFFu, data).has_value());
}

// XChaCha20 is HChaCha20 of the first 16 nonce bytes, then the original ChaCha20 with
// nonce bytes 16-23; the original form counts blocks in 64 bits.
TEST(ChaCha20, XChaChaIsHChaChaThenOriginal) {
  std::array<std::uint8_t, 32> key{};
  std::array<std::uint8_t, 24> nonce{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
  for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<std::uint8_t>(0xA0 + i);

  base::Bytes x(200), y(200);
  // 200 bytes from block 3 cover blocks 3 to 5 whole and 8 bytes of block 6, so a partial last
  // block is compared too.
  xchacha20_xor(key, nonce, 3, x);
  const auto sub = hchacha20(key, std::span(nonce).first<16>());
  chacha20_xor(sub.span(), std::span(nonce).subspan<16, 8>(), 3, y);
  EXPECT_EQ(x, y);
  // Two calls that left their zeroed buffers untouched would pass the comparison above; this rules
  // that out.
  EXPECT_NE(x, base::Bytes(200));

  // Starting at block 1 equals skipping the first 64 bytes of block 0's stream.
  base::Bytes from0(128), from1(64);
  chacha20_xor(key, std::span(nonce).first<8>(), 0, from0);
  chacha20_xor(key, std::span(nonce).first<8>(), 1, from1);
  EXPECT_EQ(base::Bytes(from0.begin() + 64, from0.end()), from1);
}

}  // namespace
}  // namespace primitives
