/*
 * Writes key bundles by hand and checks how they are parsed, sorted and encoded again. entry and
 * list lay out a count byte, then a scheme, a little-endian u16 length and the key for each entry,
 * so a test can state counts and lengths that do not match the bytes. The error table fixes the
 * messages and also which one wins when an input breaks two rules.
 */
#include "zemk/key_bundle.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

namespace zemk {
namespace {

base::Bytes entry(std::uint8_t scheme, std::size_t length, std::uint8_t fill = 0xAB) {
  base::ByteWriter w;
  w.u8(scheme).u16_le(static_cast<std::uint16_t>(length)).bytes(base::Bytes(length, fill));
  return w.take();
}

// count is written as given, not taken from entries, so a case can claim two entries and supply
// one.
base::Bytes list(std::uint8_t count, std::initializer_list<base::Bytes> entries) {
  base::Bytes out{count};
  for (const auto& e : entries) out.insert(out.end(), e.begin(), e.end());
  return out;
}

TEST(KeyBundle, ParseErrorsInTheirOrder) {
  const std::string missing = "key bundle: missing Ed25519 — every device holds one";
  base::Bytes short_key = entry(0, 32);
  // The header still says 32 while 31 key bytes follow.
  short_key.pop_back();
  struct Case {
    const char* what;
    base::Bytes bytes;
    std::string error;
  };
  // Schemes 5 and 1 with lengths 1 and 896 report the length: a wrong length in a later entry wins
  // over an unknown scheme in an earlier one.
  const Case cases[] = {
      {"no bytes", {}, "key bundle: empty"},
      {"0x00 alone", {0x00}, missing},
      {"0x00 then a byte", {0x00, 0x00}, "key bundle: trailing bytes"},
      {"second entry absent", list(2, {entry(0, 32)}), "key bundle: truncated entry"},
      {"two header bytes", list(1, {base::Bytes{0, 32}}), "key bundle: truncated entry"},
      {"31 of 32 key bytes", list(1, {short_key}), "key bundle: truncated key"},
      {"byte after the last entry", list(1, {entry(0, 32), base::Bytes{0}}),
       "key bundle: trailing bytes"},
      {"duplicate before unknown", list(2, {entry(7, 3), entry(7, 3)}),
       "key bundle: duplicate scheme"},
      {"length before unknown scheme", list(2, {entry(5, 1), entry(1, 896)}),
       "key bundle: wrong key length for scheme"},
      {"unknown scheme", list(2, {entry(0, 32), entry(3, 32)}), "key bundle: unknown scheme"},
      {"Ed25519 of 33 bytes", list(1, {entry(0, 33)}), "key bundle: wrong key length for scheme"},
      {"no Ed25519", list(1, {entry(2, 32)}), missing},
      {"empty key of scheme 0", list(1, {entry(0, 0)}), "key bundle: wrong key length for scheme"},
  };
  for (const Case& c : cases) {
    const auto r = parse_key_bundle(c.bytes);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
  }
}

TEST(KeyBundle, EntriesAreSortedAndReencoded) {
  const base::Bytes wire = list(3, {entry(2, 32, 2), entry(0, 32, 0), entry(1, 897, 1)});
  const auto b = parse_key_bundle(wire);
  ASSERT_TRUE(b.has_value()) << b.error();
  ASSERT_EQ(b->entries().size(), 3u);
  // Each key is filled with its scheme number, so this shows that sorting moves the key bytes with
  // their scheme.
  for (std::uint8_t s = 0; s < 3; ++s) {
    EXPECT_EQ(b->entries()[s].scheme, s);
    EXPECT_EQ(b->entries()[s].bytes[0], s);
  }
  EXPECT_EQ(b->schemes(), kAllSchemes);
  EXPECT_EQ(b->key(1)->size(), 897u);
  EXPECT_FALSE(b->key(3).has_value());
  const base::Bytes sorted = list(3, {entry(0, 32, 0), entry(1, 897, 1), entry(2, 32, 2)});
  EXPECT_EQ(b->encode(), sorted);
  // 1 count byte, three 3-byte headers and 32 + 897 + 32 key bytes make 971.
  EXPECT_EQ(b->encode().size(), 971u);
  EXPECT_EQ(parse_key_bundle(sorted), b);
}

TEST(KeyBundle, LoneEd25519IsValid) {
  const auto b = parse_key_bundle(list(1, {entry(0, 32, 9)}));
  ASSERT_TRUE(b.has_value()) << b.error();
  EXPECT_EQ(b->schemes(), scheme_bit(kSchemeEd25519));
  EXPECT_TRUE(std::ranges::equal(b->ed25519_key(), base::Bytes(32, 9)));
}

TEST(KeyBundle, SigListKeepsTheGivenOrder) {
  const std::vector<SchemeEntry> entries = {{2, {1, 2}}, {0, {}}};
  // Count 2, scheme 2 with length (2, 0) and bytes 1, 2, then scheme 0 with length (0, 0): an
  // empty entry is kept.
  EXPECT_EQ(encode_sig_list_u16(entries), (base::Bytes{2, 2, 2, 0, 1, 2, 0, 0, 0}));
  EXPECT_EQ(encode_sig_list_u16({}), base::Bytes{0});
}

}  // namespace
}  // namespace zemk
