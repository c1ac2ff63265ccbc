/*
 * Checks that samples are packed most significant bit first into a byte string, with the tail of
 * the last byte zero. Small hand-worked examples come first, then a comparison against a
 * bit-by-bit reference under different thread counts, then the order of the precondition checks.
 */
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include "qxd/payloads.hpp"
#include "test_util.hpp"

namespace qxd {
namespace {

using testing::hex;

TEST(BitPacking, Examples) {
  std::vector<std::uint16_t> twelve{0x0ABC, 0x0DEF};
  EXPECT_EQ(BitPackedTensor::from_u16_samples({2}, 12, twelve).data, hex("AB CD EF"));
  std::vector<std::uint16_t> bits{1, 0, 1};
  EXPECT_EQ(BitPackedTensor::from_u16_samples({3}, 1, bits).data, hex("A0"));
  std::vector<std::uint16_t> wide{0x01FF};
  // The sample is wider than the depth: 0x01FF at 8 bits keeps its low byte, FF, and the ninth bit
  // is dropped.
  EXPECT_EQ(BitPackedTensor::from_u16_samples({1}, 8, wide).data, hex("FF"));
  std::vector<std::uint8_t> bytes{1, 2, 250};
  auto t = BitPackedTensor::from_u8_samples({3}, 8, bytes);
  EXPECT_EQ(t.data, Bytes(bytes.begin(), bytes.end()));
  EXPECT_EQ(t.bit_depth, 8);
  EXPECT_EQ(t.shape, Shape64{3});
  EXPECT_TRUE(BitPackedTensor::from_u16_samples({4, 0}, 12, {}).data.empty());
}

TEST(BitPacking, ResultDoesNotDependOnThreads) {
  std::vector<std::uint16_t> samples(4097 * 3);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(i * 2654435761u);
  // An odd count, 4097, ends in the middle of a byte at 12 bits a sample, while 4097 * 3 samples
  // spread the work further.
  for (std::size_t n : {std::size_t{4097}, samples.size()}) {
    std::span<const std::uint16_t> s(samples.data(), n);
    BitPackedTensor one, many;
    tbb::task_arena(1).execute([&] { one = BitPackedTensor::from_u16_samples({n}, 12, s); });
    tbb::task_arena(4).execute([&] { many = BitPackedTensor::from_u16_samples({n}, 12, s); });
    EXPECT_EQ(one, many);
    EXPECT_EQ(one.data.size(), (n * 12 + 7) / 8);
    // A straightforward bit-by-bit reference.
    Bytes ref((n * 12 + 7) / 8, 0);
    for (std::size_t k = 0; k < n; ++k) {
      for (unsigned b = 0; b < 12; ++b) {
        if ((s[k] >> (11 - b)) & 1) {
          std::size_t bit = k * 12 + b;
          ref[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
        }
      }
    }
    EXPECT_EQ(one.data, ref);
  }
  auto t = BitPackedTensor::from_u16_samples({4097}, 12, std::span<const std::uint16_t>(samples.data(), 4097));
  EXPECT_EQ(t.data.size(), 6146u);
  // 4097 * 12 is 49164 bits, or 6145.5 bytes, so byte 6145 holds four sample bits and four zero
  // bits of padding.
  EXPECT_EQ(t.data[6145] & 0x0F, 0);
}

TEST(BitPackingDeathTest, ContractChecksInOrder) {
  std::vector<std::uint16_t> five(5);
  EXPECT_DEATH(BitPackedTensor::from_u16_samples({2, 3}, 12, five), "Sample count 5 doesn't match shape \\[2, 3\\] \\(expected 6\\)");
  std::vector<std::uint16_t> one(1);
  // One sample matches shape {1}, so the count check passes and the depth check is the one that
  // stops the call.
  EXPECT_DEATH(BitPackedTensor::from_u16_samples({1}, 0, one), "bit_depth=0 \\(256-bit\\) not yet supported - use 1-128");
  EXPECT_DEATH(BitPackedTensor::from_u16_samples({1}, 200, one), "bit_depth > 128 not yet supported");
  EXPECT_DEATH(BitPackedTensor::from_u16_samples({1}, 20, one), "Cannot pack 20-bit values into 16-bit type u16");
}

}  // namespace
}  // namespace qxd
