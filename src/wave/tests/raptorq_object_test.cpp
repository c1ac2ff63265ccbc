/*
 * Checks the object layer of RaptorQ, from the choice of transmission parameters to a full round
 * trip through encoder and decoder. derive_parameters turns a request into block and sub-block
 * counts, and both ObjectEncoder and ObjectDecoder must be made from the same result. The round
 * trip then sends symbols block by block, leaving out some source symbols, until the decoder hands
 * back the whole object. Refusals are compared by their exact error value.
 */
#include <gtest/gtest.h>

#include <random>

#include "qorvat/wave/raptorq/object.hpp"

namespace qorvat::wave::raptorq {
namespace {

// Each byte is the low 8 bits of one mt19937 draw, whose sequence the standard fixes, so a seed
// gives the same object on every run.
base::Bytes object_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  base::Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

TEST(RaptorqParameters, DerivedFromLengthPayloadAndMemory) {
  struct Case {
    const char* what;
    ParameterRequest request;
    TransmissionParameters expected;
  };
  // In the last case five blocks of the 4096 symbols hold up to 820 each. With N = 3 a sub-symbol
  // takes up to 88 bytes and 64 KiB holds 744, too few, so N must be 4.
  const Case cases[] = {
      {"a voice window is one symbol", {168, 168, 10u << 20, 8, 8}, {168, 168, 1, 1, 8}},
      {"a video frame", {60000, 1160, 10u << 20, 8, 8}, {60000, 1160, 1, 1, 8}},
      {"payload rounded down to the alignment", {100, 1163, 10u << 20, 8, 8}, {100, 1160, 1, 1, 8}},
      // 4096 symbols; 64 KiB holds 1024 sub-symbols of 64 bytes at the finest sub-blocking
      // (N = 4), the largest block size within is 1020, so five blocks, each needing N = 4.
      {"a small memory cuts blocks and sub-blocks", {4096u * 256, 256, 64u << 10, 8, 8}, {4096u * 256, 256, 5, 4, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto params = derive_parameters(c.request);
    ASSERT_TRUE(params);
    EXPECT_EQ(*params, c.expected);
    EXPECT_TRUE(check_parameters(*params));
  }
  // 51 symbols cover 59,160 bytes, and the remaining 840 need a 52nd, which is padded.
  EXPECT_EQ(source_symbols_of(*derive_parameters({60000, 1160}), 0), 52u);
}

TEST(RaptorqParameters, RefusedInputs) {
  struct Case {
    const char* what;
    ParameterRequest request;
    ParameterError error;
  };
  // A payload of 7 rounded down to a multiple of 8 leaves 0. A memory of 64 bytes holds one
  // 64-byte symbol, fewer than the smallest block size of 10. In the last case 2^30 bytes make
  // 2^24 symbols while 1 KiB holds 16, so over a million blocks would be needed.
  const Case cases[] = {
      {"empty object", {0, 1160}, ParameterError::empty_object},
      {"beyond the largest transfer", {kMaxTransferLength + 1, 1160}, ParameterError::object_too_large},
      {"payload below the alignment", {100, 7, 10u << 20, 8, 8}, ParameterError::bad_symbol_size},
      {"no alignment", {100, 64, 10u << 20, 0, 8}, ParameterError::bad_symbol_size},
      {"memory below the smallest block", {100, 64, 64, 8, 8}, ParameterError::memory_too_small},
      {"more than 256 blocks", {1u << 30, 64, 1u << 10, 8, 8}, ParameterError::object_too_large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto params = derive_parameters(c.request);
    ASSERT_FALSE(params);
    EXPECT_EQ(params.error(), c.error);
  }
  EXPECT_EQ(check_parameters({100, 60, 1, 1, 8}).error(), ParameterError::bad_symbol_size);
  // 100 bytes make two 64-byte symbols, too few for three blocks. On the next line nine
  // sub-symbols of at least 8 bytes would need 72 of the symbol's 64.
  EXPECT_EQ(check_parameters({100, 64, 3, 1, 8}).error(), ParameterError::inconsistent) << "more blocks than symbols";
  EXPECT_EQ(check_parameters({100, 64, 1, 9, 8}).error(), ParameterError::inconsistent) << "sub-symbols below Al";
  EXPECT_EQ(check_parameters({100, 64, 0, 1, 8}).error(), ParameterError::inconsistent);
}

// Objects restored with part of every block's source symbols lost and as
// many repairs sent, whatever the blocks, sub-blocks and padding.
TEST(RaptorqObject, RestoredAcrossBlocksAndSubBlocks) {
  struct Case {
    const char* what;
    ParameterRequest request;
    bool split;  // more than one source block and sub-block
  };
  const Case cases[] = {
      {"one window", {168, 168}, false},
      {"a frame with a short last symbol", {60000, 1160}, false},
      {"blocks and uneven sub-blocks", {40000, 264, 1500, 8, 4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto params = derive_parameters(c.request);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->source_blocks > 1 && params->sub_blocks > 1, c.split);
    const base::Bytes object = object_bytes(c.request.transfer_length, 9);
    auto encoder = ObjectEncoder::make(*params, object);
    ASSERT_TRUE(encoder);
    auto decoder = ObjectDecoder::make(*params);
    ASSERT_TRUE(decoder);
    std::optional<base::Bytes> restored;
    for (std::uint32_t sbn = 0; sbn < params->source_blocks; ++sbn) {
      const std::uint32_t k = encoder->source_symbols(sbn);
      // A quarter of the block, rounded up, so even a block of one symbol loses it: k = 52 loses
      // 13, k = 1 loses 1.
      const std::uint32_t lost = (k + 3) / 4;
      // Exactly k ids are sent: for k = 52 these are sources 13 to 51 and repairs 52 to 64.
      // RaptorQ can rarely fail to restore from just k symbols, so other ids or sizes here may
      // need one more.
      for (std::uint32_t esi = lost; esi < k + lost; ++esi) {
        auto out = decoder->add(sbn, esi, encoder->symbol(sbn, esi));
        ASSERT_TRUE(out);
        if (*out) {
          ASSERT_FALSE(restored);
          restored = std::move(*out);
        }
      }
    }
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, object);
    EXPECT_TRUE(decoder->restored());
    // A packet that arrives after the object is restored is no error, but it yields nothing.
    EXPECT_FALSE(*decoder->add(0, 0, encoder->symbol(0, 0)));
  }
}

TEST(RaptorqObject, RefusedPackets) {
  // 1000 bytes in 64-byte symbols fit one block of 16, so block number 1 below is already out of
  // range.
  auto params = derive_parameters({1000, 64});
  ASSERT_TRUE(params);
  auto decoder = ObjectDecoder::make(*params);
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->add(1, 0, base::Bytes(64)).error(), PacketError::bad_block);
  EXPECT_EQ(decoder->add(0, 0, base::Bytes(63)).error(), PacketError::wrong_size);
  EXPECT_EQ(decoder->add(0, kMaxEsi + 1, base::Bytes(64)).error(), PacketError::bad_esi);
  EXPECT_EQ(ObjectEncoder::make(*params, base::Bytes(999)).error(), ParameterError::inconsistent);
  EXPECT_EQ(ObjectDecoder::make({1000, 64, 0, 1, 8}).error(), ParameterError::inconsistent);
}

}  // namespace
}  // namespace qorvat::wave::raptorq
