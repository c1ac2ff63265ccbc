/*
 * Tests byte-level writing and reading in both byte orders, and the hex and base64url codecs.
 * Values go out and back, exact encodings are compared as text, and malformed or short input must
 * be refused.
 */
#include "base/bytes.hpp"

#include <gtest/gtest.h>

#include "base/encoding.hpp"

namespace base {
namespace {

TEST(ByteCursor, WritesAndReadsBothByteOrders) {
  ByteWriter w;
  w.u8(0xAB).u16_be(0x0102).u32_be(0x03040506).u64_be(0x0708090A0B0C0D0EULL);
  w.u16_le(0x0102).u32_le(0x03040506).u64_le(0x0708090A0B0C0D0EULL).uint_be(0x123456, 3);
  // Big-endian values appear as written, while little-endian 0x0102 comes out as 0201. The final
  // 3-byte value adds 123456 with no padding.
  EXPECT_EQ(to_hex(w.view()),
            "ab0102030405060708090a0b0c0d0e"
            "0201060504030e0d0c0b0a090807123456");
  // Reads must follow the order and widths of the writes, since the bytes carry no type marks.
  ByteReader r(w.view());
  EXPECT_EQ(r.u8().value(), 0xAB);
  EXPECT_EQ(r.u16_be().value(), 0x0102);
  EXPECT_EQ(r.u32_be().value(), 0x03040506u);
  EXPECT_EQ(r.u64_be().value(), 0x0708090A0B0C0D0EULL);
  EXPECT_EQ(r.u16_le().value(), 0x0102);
  EXPECT_EQ(r.u32_le().value(), 0x03040506u);
  EXPECT_EQ(r.u64_le().value(), 0x0708090A0B0C0D0EULL);
  EXPECT_EQ(r.uint_be(3).value(), 0x123456u);
  EXPECT_TRUE(r.at_end());
}

TEST(ByteCursor, ShortReadReportsAndDoesNotMove) {
  const Bytes data{1, 2, 3};
  ByteReader r(data);
  ASSERT_TRUE(r.u8());
  // One of three bytes is taken, so a 4-byte read at offset 1 finds 2 left. The error carries all
  // three numbers.
  auto bad = r.u32_be();
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().offset, 1u);
  EXPECT_EQ(bad.error().wanted, 4u);
  EXPECT_EQ(bad.error().available, 2u);
  EXPECT_EQ(bad.error().message(), "truncated: 4 bytes wanted at offset 1, 2 left");
  EXPECT_EQ(r.position(), 1u);
  EXPECT_FALSE(r.take(3));
  // The largest size_t added to position 1 wraps to 0, so a bounds check by plain addition would
  // let it through.
  EXPECT_FALSE(r.skip(static_cast<std::size_t>(-1)));
  // The two remaining bytes are still readable, which shows that none of the refused calls moved
  // the position.
  EXPECT_EQ(r.u16_be().value(), 0x0203);
}

TEST(Hex, RoundTripsAndRejectsMalformed) {
  // Decoding takes either letter case; encoding gives lower case.
  EXPECT_EQ(to_hex(from_hex("00fFa9").value()), "00ffa9");
  EXPECT_EQ(from_hex("").value().size(), 0u);
  // "0" and "abc" have an odd number of digits, the others contain characters that are not hex
  // digits.
  for (const char* bad : {"0", "0g", "zz", "abc"}) {
    EXPECT_FALSE(from_hex(bad)) << bad;
  }
}

TEST(Base64Url, KnownTextsAndStrictDecoding) {
  struct Case {
    const char* bytes_hex;
    const char* text;
  };
  // RFC 4648 test strings plus bytes that hit '-' and '_'.
  const Case cases[] = {{"", ""},
                        {"66", "Zg"},
                        {"666f", "Zm8"},
                        {"666f6f", "Zm9v"},
                        {"666f6f626172", "Zm9vYmFy"},
                        {"fbff", "-_8"}};
  // For fbff the bits split into 62, 63 and 60, which are '-', '_' and '8' in this alphabet.
  for (const auto& c : cases) {
    auto raw = from_hex(c.bytes_hex).value();
    EXPECT_EQ(base64url_encode(raw), c.text);
    EXPECT_EQ(base64url_decode(c.text).value(), raw) << c.text;
  }
  // In order: padding, the standard alphabet's characters, a lone character that holds just 6
  // bits, nonzero leftover bits, and a foreign character. "Zh" would give the same byte 66 as
  // "Zg", so accepting it would allow two texts for one value.
  for (const char* bad : {"Zg==", "+/8", "Z", "Zh", "Zm9v!"}) {
    EXPECT_FALSE(base64url_decode(bad)) << bad;
  }
}

}  // namespace
}  // namespace base
