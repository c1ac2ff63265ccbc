#include "primitives/chacha12.hpp"

#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "base/testing/vectors.hpp"

namespace primitives {
namespace {

using base::testing::hex;

// Original-layout ChaCha with 256-bit keys (the stream's layout), blocks 0 and 1, at 8, 12
// and 20 rounds; the 128-bit-key cases use another constant and are not ours.
TEST(ChaCha, StrombergsonKeystreams) {
  QORVAT_REQUIRE_VECTORS("chacha/chacha_8_12_20_strombergson.json");
  auto doc = base::testing::read_vector_json("chacha/chacha_8_12_20_strombergson.json");
  int checked = 0;
  int chacha12 = 0;
  for (const auto& t : doc["tests"]) {
    if (t["key_bits"] != 256) continue;
    const auto key = hex(t["key"].get<std::string>());
    const auto iv = hex(t["iv"].get<std::string>());
    const int rounds = t["rounds"];
    std::array<std::uint8_t, 128> got{};
    chacha_block(std::span<const std::uint8_t, 32>(key.data(), 32), 0,
                 base::load_u64_le(iv.data()), rounds, std::span<std::uint8_t, 64>(got.data(), 64));
    chacha_block(std::span<const std::uint8_t, 32>(key.data(), 32), 1,
                 base::load_u64_le(iv.data()), rounds,
                 std::span<std::uint8_t, 64>(got.data() + 64, 64));
    EXPECT_EQ(base::to_hex(got), t["keystream"].get<std::string>())
        << t["tc"] << " rounds " << rounds;
    ++checked;
    if (rounds == 12 && base::to_hex(iv) == "0000000000000000") {
      // The stream itself (stream number 0), read in uneven pieces across the block border.
      ChaCha12Stream stream(std::span<const std::uint8_t, 32>(key.data(), 32));
      std::array<std::uint8_t, 128> streamed{};
      stream.fill(std::span(streamed).first(1));
      stream.fill(std::span(streamed).subspan(1, 70));
      stream.fill(std::span(streamed).subspan(71));
      EXPECT_EQ(base::to_hex(streamed), t["keystream"].get<std::string>()) << t["tc"];
      ++chacha12;
    }
  }
  EXPECT_EQ(checked, 24);
  EXPECT_GT(chacha12, 0);
}

TEST(ChaCha, StreamCounterSpansBothWords) {
  // Block 2^32 must use word 13: it differs from block 0.
  std::array<std::uint8_t, 32> key{};
  std::array<std::uint8_t, 64> low{}, high{};
  chacha_block(key, 0, 0, 12, low);
  chacha_block(key, std::uint64_t{1} << 32, 0, 12, high);
  EXPECT_NE(low, high);
}

}  // namespace
}  // namespace primitives
