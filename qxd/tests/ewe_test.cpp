#include "qxd/ewe.hpp"

#include <gtest/gtest.h>

#include "test_util.hpp"

namespace qxd {
namespace {

using testing::hex;

TEST(Ewe, UnsignedTakesTheNarrowestWidth) {
  struct Case { std::uint64_t v; const char* bytes; };
  const Case cases[] = {
      {0, "33 00"}, {255, "33 FF"}, {256, "34 01 00"}, {65535, "34 FF FF"},
      {65536, "35 00 01 00 00"}, {4294967295ull, "35 FF FF FF FF"},
      {4294967296ull, "36 00 00 00 01 00 00 00 00"},
      {UINT64_MAX, "36 FF FF FF FF FF FF FF FF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_ewe(c.v), hex(c.bytes)) << c.v;
    EXPECT_EQ(ewe_size(c.v), hex(c.bytes).size()) << c.v;
  }
}

TEST(Ewe, SignedTakesTheNarrowestTwosComplement) {
  struct Case { std::int64_t v; const char* bytes; };
  const Case cases[] = {
      {-1, "33 FF"}, {127, "33 7F"}, {128, "34 00 80"}, {-128, "33 80"}, {-129, "34 FF 7F"},
      {32768, "35 00 00 80 00"}, {2147483648ll, "36 00 00 00 00 80 00 00 00"},
      {INT64_MIN, "36 80 00 00 00 00 00 00 00"}, {0, "33 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(write_signed_ewe(c.v), hex(c.bytes)) << c.v;
}

TEST(Ewe, FixedWidthKeepsFullWidth) {
  EXPECT_EQ(write_fixed_unsigned(2, 5), hex("34 00 05"));
  EXPECT_EQ(write_fixed_unsigned(4, 1), hex("35 00 00 00 01"));
  EXPECT_EQ(write_fixed_unsigned(8, 0), hex("36 00 00 00 00 00 00 00 00"));
  u128 v = (static_cast<u128>(0x0102030405060708ull) << 64) | 0x090A0B0C0D0E0F10ull;
  EXPECT_EQ(write_fixed_unsigned(16, v), hex("37 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10"));
}

TEST(Ewe, InclusiveFormBoundaries) {
  struct Case { std::uint64_t v; const char* bytes; };
  const Case cases[] = {
      {0, "75 33 10"}, {239, "75 33 FF"}, {240, "75 34 01 08"}, {65511, "75 34 FF FF"},
      {65512, "75 35 00 01 00 10"}, {4294967255ull, "75 35 FF FF FF FF"},
      {4294967256ull, "75 36 00 00 00 01 00 00 00 20"},
      {18446744073709551543ull, "75 36 FF FF FF FF FF FF FF FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(write_inclusive_ewe(c.v), hex(c.bytes)) << c.v;
}

TEST(EweDeathTest, InclusiveFormStopsAboveItsRange) {
  EXPECT_DEATH(write_inclusive_ewe(18446744073709551544ull),
               "Value too large for inclusive encoding \\(u8 not implemented\\)");
}

TEST(Ewe, InclusiveLengthWrapsForTheEmptyArray) {
  base::Bytes out;
  append_inclusive_length(out, 32);
  append_inclusive_length(out, 1);
  append_inclusive_length(out, 257);
  append_inclusive_length(out, 0);
  EXPECT_EQ(out, hex("33 1F 33 00 34 01 00 36 FF FF FF FF FF FF FF FF"));
}

}  // namespace
}  // namespace qxd
