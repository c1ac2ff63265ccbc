/*
 * Checks that bit-packed samples unpack to u8 or u16 in order, that what the packer writes comes
 * back unchanged, and that unfit depths, short data and oversized shapes are refused with an exact
 * text or without a large allocation.
 */
#include "qxd/tensor_unpack.hpp"

#include <gtest/gtest.h>

#include <random>

#include "allocation_watch.hpp"

namespace qxd {
namespace {

TEST(TensorUnpack, BitsMostSignificantFirst) {
  // The bytes AB CD EF split after twelve bits into ABC and DEF. In the 1-bit rows A0 is 1010
  // 0000, and the five bits after the third sample are padding.
  EXPECT_EQ(unpack_u16(BitPackedTensor{12, {2}, {0xAB, 0xCD, 0xEF}}).value(), (std::vector<std::uint16_t>{0xABC, 0xDEF}));
  EXPECT_EQ(unpack_u8(BitPackedTensor{1, {3}, {0xA0}}).value(), (std::vector<std::uint8_t>{1, 0, 1}));
  EXPECT_EQ(unpack_u16(BitPackedTensor{1, {3}, {0xA0}}).value(), (std::vector<std::uint16_t>{1, 0, 1}));
  EXPECT_EQ(unpack_u16(BitPackedTensor{5, {0, 4}, {}}).value(), std::vector<std::uint16_t>{});
  EXPECT_EQ(unpack_u16(BitPackedTensor{16, {}, {0x12, 0x34}}).value(), std::vector<std::uint16_t>{0x1234});
}

TEST(TensorUnpack, ThePackersSamplesComeBack) {
  std::mt19937 rng(7);
  for (std::uint8_t depth : {16, 14, 12, 8, 3}) {
    // Enough samples for several ranges of the pool.
    std::vector<std::uint16_t> samples(depth == 16 || depth == 8 ? 10'000 : 200'003);
    for (auto& s : samples) s = static_cast<std::uint16_t>(rng() & ((1u << depth) - 1));
    const BitPackedTensor t = BitPackedTensor::from_u16_samples({samples.size()}, depth, samples);
    EXPECT_EQ(unpack_u16(t).value(), samples) << int(depth);
    if (depth <= 8) {
      std::vector<std::uint8_t> bytes(samples.begin(), samples.end());
      EXPECT_EQ(unpack_u8(t).value(), bytes) << int(depth);
    }
  }
}

TEST(TensorUnpack, RefusedTensors) {
  struct Case {
    const char* name;
    BitPackedTensor t;
    bool bytes;
    const char* text;
  };
  // A depth byte of 0 stands for 256 bits. Three 12-bit samples take 36 bits, so five bytes, and
  // four are refused. The last shape would need 2^80 samples, more than 64 bits can count.
  const Case cases[] = {
      {"17 bits", {17, {1}, {0, 0, 0}}, false, "Cannot unpack 17-bit data into u16 (would truncate)"},
      {"9 bits", {9, {1}, {0, 0}}, true, "Cannot unpack 9-bit data into u8 (would truncate)"},
      {"depth 0", {0, {1}, {0}}, false, "Cannot unpack 256-bit data into u16 (would truncate)"},
      {"short data", {12, {3}, {1, 2, 3, 4}}, false, "bit-packed data of 4 bytes is short of the 5 that 3 12-bit samples take"},
      {"a shape past 64 bits", {12, {1ull << 40, 1ull << 40}, {1, 2, 3, 4}}, false,
       "bit-packed shape [1099511627776, 1099511627776] is too large"},
  };
  for (const Case& c : cases) {
    const std::string got = c.bytes ? unpack_u8(c.t).error() : unpack_u16(c.t).error();
    EXPECT_EQ(got, c.text) << c.name;
  }
}

TEST(TensorUnpack, AHugeShapeOverFourBytesAllocatesNothingLarge) {
  // The shape asks for about 22.5 GB of packed data but its size fits in 64 bits, so the length
  // check must come before the output is allocated.
  const BitPackedTensor t{14, {65536, 65536, 3}, {1, 2, 3, 4}};
  testing::AllocationWatch watch;
  EXPECT_FALSE(unpack_u16(t));
  EXPECT_LT(watch.largest(), std::size_t{1} << 16);
}

}  // namespace
}  // namespace qxd
