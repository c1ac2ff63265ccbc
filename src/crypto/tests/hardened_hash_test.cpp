/*
 * Tests the hardened hash from its single operations up to finished values. The table checks
 * hardened_op on small words that can be worked by hand, and the next test rebuilds the hash from
 * BLAKE3 and hardened_prefix. That rebuild shares the prefix code with the hash and would still
 * pass if the program inside it changed; the pinned values are what catch this.
 */
#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/crypto/hardened_hash.hpp"

namespace qorvat::crypto {
namespace {

TEST(HardenedHash, OperationTable) {
  // Each word's low five bits pick the operation; the top byte is the 8-bit part.
  struct Case {
    const char* what;
    // For example 0x7F7FF3 ends in binary 10011, operation 19: 0x7FF3 + 0x0100 passes 32767 and
    // stops at 0x7FFF, and 0x7F + 0x7F = 254 stops at 0x7F, giving 0x7F7FFF.
    std::uint32_t a, b, want;
  } cases[] = {
      {"op 12 always rotates by 12", 0x00000C, 0x00000F, 0x00C00F},
      {"op 14 keeps abs(-128) at 0x80", 0x80000E, 0x000000, 0x80000E},
      {"op 19 saturates high", 0x7F7FF3, 0x7F0100, 0x7F7FFF},
      {"op 19 saturates low", 0x808013, 0x808000, 0x808000},
      {"op 20 saturates low", 0x808014, 0x010100, 0x808000},
      {"op 22 multiplies in GF(2^8)", 0x000116, 0x000003, 0x000139},
      {"op 22 reduces by the field polynomial", 0x0000F6, 0x000002, 0x0000F5},
      {"op 23 with an even bit count", 0x000017, 0x3412AB, 0x3412AB},
      {"op 23 with an odd bit count", 0x010017, 0x3412AB, 0xCBED54},
      {"op 26 averages toward minus infinity", 0xFDFFFA, 0xFEFFFE, 0xFEFFFC},
      {"op 30 interleaves the low bytes", 0x00001E, 0x000001, 0x000156},
      {"op 31 counts the bits of the 9-bit sum", 0xFF001F, 0xFF00FF, 0x080805},
      {"op 31 keeps the sum's carry", 0x80001F, 0x800000, 0x010005},
      {"op 14 takes abs of a negative 16-bit part", 0x00800E, 0x000001, 0x007FF3},
      {"op 20 saturates high", 0x7F7FF4, 0x808000, 0x7F7FFF},
      {"op 26 averages two maxima without overflow", 0x7F7FFA, 0x7F7FFF, 0x7F7FFD},
      {"op 0 adds in both parts", 0x010000, 0x020005, 0x030005},
      {"op 1 subtracts modulo", 0x000001, 0x010002, 0xFFFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::hardened_op(c.a, c.b), c.want) << c.what;
}

TEST(HardenedHash, IsBlake3OverThePrefixAndTheInput) {
  const base::Bytes input = {'Q', 'O', 'R', 'V', 'A', 'T'};
  std::array<std::uint8_t, 64> x{};
  primitives::Blake3().update(input).finalize(std::span<std::uint8_t>(x));
  const auto prefix = detail::hardened_prefix(x);
  EXPECT_EQ(hardened_hash(input), primitives::Blake3().update(prefix).update(input).finalize());

  // The empty input is hashed like any other: the final hash covers the prefix alone.
  std::array<std::uint8_t, 64> x0{};
  // No update is made at all, which must equal hashing an empty input.
  primitives::Blake3().finalize(std::span<std::uint8_t>(x0));
  EXPECT_EQ(hardened_hash({}), primitives::blake3(detail::hardened_prefix(x0)));
}

TEST(HardenedHash, OneByteChangesThePrefixAndTheResult) {
  std::array<std::uint8_t, 64> x{};
  primitives::Blake3().update(base::as_bytes("era-a")).finalize(std::span<std::uint8_t>(x));
  std::array<std::uint8_t, 64> y{};
  primitives::Blake3().update(base::as_bytes("era-b")).finalize(std::span<std::uint8_t>(y));
  const auto px = detail::hardened_prefix(x);
  const auto py = detail::hardened_prefix(y);
  int same = 0;
  for (std::size_t i = 0; i < px.size(); ++i) same += px[i] == py[i];
  // Unrelated bytes agree once in 256, so about 0.2 matches are expected among 48. Eight leaves
  // wide room while still failing if a stretch of the prefix did not change.
  EXPECT_LT(same, 8);
  EXPECT_NE(hardened_hash(base::as_bytes("era-a")), hardened_hash(base::as_bytes("era-b")));
}

// The pass constants are ours and fixed for ever: these values must never move.
TEST(HardenedHash, Pinned) {
  EXPECT_EQ(base::to_hex(hardened_hash({})), "4042fff03be75731ddf7adce7d3ac9561e172932412c73af691b8c1579d2f800");
  // The label ends in a single byte of value 1, written as an escape. The system hash test pins
  // the same label to a different value.
  EXPECT_EQ(base::to_hex(hardened_hash(base::as_bytes("QORVAT_ERA_TAG_v\x01"))), "c7ccbe28e15405d8376b5ae22e15263116bbe05d8d4871d8d1f24604cc518bbc");
}

}  // namespace
}  // namespace qorvat::crypto
