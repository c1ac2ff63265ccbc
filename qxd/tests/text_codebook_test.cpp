/*
 * Pins the text codebook and the coding built on it. The table's bytes are checked by hash, then
 * entry by entry as a complete prefix code, then by single codes and the lengths given to common
 * characters. The coding tests turn text into bits and back, with a character count passed beside
 * the bytes, since the padding after the last code is not marked.
 */
#include "qxd/text_codebook.hpp"

#include <blake3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/encoding.hpp"
#include "test_util.hpp"

namespace qxd {
namespace {

using base::Bytes;
using testing::hex;

// Writes the low length bits from the highest down. The length is needed because leading zeros
// belong to the code: value 1 with length 3 is 001.
std::string bits_of(TextCode c) {
  std::string s;
  for (int i = c.length - 1; i >= 0; --i) s.push_back(((c.bits >> i) & 1) ? '1' : '0');
  return s;
}

// The codebook is part of the document format: it must never change.
TEST(Codebook, FileIsPinned) {
  base::ByteView file = codebook_bytes();
  // Twelve header bytes, then eight for each Unicode scalar value: 0x110000 code points less the
  // 0x800 surrogates make 1112064.
  ASSERT_EQ(file.size(), 12u + 8u * 1112064u);
  blake3_hasher h;
  blake3_hasher_init(&h);
  blake3_hasher_update(&h, file.data(), file.size());
  std::uint8_t out[32];
  blake3_hasher_finalize(&h, out, 32);
  EXPECT_EQ(base::to_hex(base::ByteView(out, 32)), "94f5343406a69d9b5c02361385682717b71ca3ab329aa302ef37c0324bd8eb72");
}

TEST(Codebook, LayoutAndCodeProperties) {
  base::ByteView file = codebook_bytes();
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 4), "HUFF");
  EXPECT_EQ(base::load_u32_le(file.data() + 4), 1u);
  EXPECT_EQ(base::load_u32_le(file.data() + 8), 1112064u);

  std::map<int, std::size_t> histogram;
  // Each code as the 24-bit interval it covers; sorted they must tile [0, 2^24)
  // exactly: prefix-free and complete (Kraft sum 1).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
  spans.reserve(1112064);
  std::uint32_t expect_cp = 0;
  std::size_t short_ascii8 = 0, upto12 = 0;
  for (std::size_t i = 0; i < 1112064; ++i) {
    const std::uint8_t* e = file.data() + 12 + 8 * i;
    std::uint32_t cp = base::load_u32_le(e);
    // Entries run in code point order and step over the surrogates, so an entry's index is the
    // code point, less 0x800 from U+E000 on.
    if (expect_cp == 0xD800) expect_cp = 0xE000;
    ASSERT_EQ(cp, expect_cp);
    ++expect_cp;
    std::uint32_t w = base::load_u32_le(e + 4);
    ASSERT_EQ(w >> 29, 0u);  // bits 5 to 7 of the length byte are zero
    int len = static_cast<int>((w >> 24) & 0x1F);
    std::uint32_t code = w & 0xFFFFFF;
    ASSERT_GE(len, 3);
    ASSERT_LE(len, 24);
    ASSERT_EQ(code >> len, 0u);
    histogram[len]++;
    if (cp < 0x80 && len <= 8) ++short_ascii8;
    if (len <= 12) ++upto12;
    // A code of length n owns 2^(24-n) values once shifted to the top of 24 bits. Space, 001,
    // gives start 0x200000 and size 0x200000. An overlap would mean one code begins another, and a
    // gap a bit pattern that decodes to nothing.
    spans.emplace_back(code << (24 - len), 1u << (24 - len));
  }
  // Lengths 21 and 22 do not occur, so at most 20 and at least 23 split the table in two: 712
  // short codes and 1111352 long ones.
  const std::map<int, std::size_t> want = {
      {3, 1},   {4, 1},    {5, 7},    {6, 8},    {7, 10},  {8, 20},  {9, 40},
      {10, 49}, {11, 116}, {12, 101}, {13, 228}, {14, 64}, {15, 20}, {16, 16},
      {17, 14}, {18, 7},   {19, 6},   {20, 4},   {23, 104712}, {24, 1006640}};
  EXPECT_EQ(histogram, want);
  EXPECT_EQ(short_ascii8, 30u);
  EXPECT_EQ(upto12, 353u);
  std::sort(spans.begin(), spans.end());
  std::uint32_t at = 0;
  for (const auto& [start, size] : spans) {
    ASSERT_EQ(start, at);
    at += size;
  }
  EXPECT_EQ(at, 1u << 24);
}

TEST(Codebook, TellingRows) {
  struct Row { char32_t c; const char* bits; };
  const Row rows[] = {
      {0x20, "001"},          {0x65, "0110"},          {0x74, "10100"},
      {0x61, "11101"},        {0x2E, "000101"},        {0x7684, "010011"},
      {0x0A, "1011110"},      {0x45, "00000100"},      {0x430, "01011001"},
      {0x41, "110000001"},    {0x30, "111000010"},     {0xE9, "1001111111"},
      {0x4E2D, "1100000000"}, {0x1F600, "101110100010"},
      {0x09, "111101101110001110101110"}, {0x00, "111111100000010110010101"},
      {0xFFFD, "111101111011101101001011"}, {0x382EE, "00000000000000000000000"},
  };
  for (const auto& r : rows) EXPECT_EQ(bits_of(text_code(r.c)), r.bits) << std::hex << static_cast<std::uint32_t>(r.c);
  // The entry of space, byte for byte.
  base::ByteView file = codebook_bytes();
  // Little endian: the code point 0x20, then the word 0x03000001, whose top byte is the length 3
  // and whose low 24 bits are the code 1.
  EXPECT_EQ(Bytes(file.begin() + 12 + 8 * 0x20, file.begin() + 12 + 8 * 0x21), hex("20 00 00 00 01 00 00 03"));
}

TEST(Codebook, ShortCodesGoToTheCommonCharacters) {
  std::size_t n = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (text_code(c).length <= 20) ++n;
  }
  EXPECT_EQ(n, 712u);
  EXPECT_LE(text_code('\n').length, 20);
  for (char32_t c = 0x20; c < 0x7F; ++c) {
    // The caret is the one printable ASCII character with a long code.
    if (c == '^') {
      EXPECT_GE(text_code(c).length, 23);
    } else {
      EXPECT_LE(text_code(c).length, 20) << static_cast<char>(c);
    }
  }
  for (char32_t c : {0x09u, 0x7Fu, 0x01u, 0xD7u}) EXPECT_GE(text_code(c).length, 23);
  for (char32_t c : {0x2728u, 0x2764u, 0x1F389u, 0x1F44Du, 0x1F4AFu, 0x1F525u, 0x1F600u, 0x1F602u}) {
    EXPECT_LE(text_code(c).length, 20);
  }
  // One of each script named for the short codes.
  for (char32_t c : {0xF1u /* ñ */, 0x44Fu /* я */, 0x628u /* ب */, 0x915u /* क */, 0xE01u /* ก */,
                     0x3042u /* あ */, 0x30A2u /* ア */, 0xD55Cu /* 한 */, 0x4EBAu /* 人 */}) {
    EXPECT_LE(text_code(c).length, 20) << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(TextCoding, EncodeExamples) {
  struct Case { const char* text; std::uint64_t count; const char* bytes; };
  // t is 10100 and e is 0110, together 101000110, which padded with zeros gives A3 00. The count
  // is of characters after normalisation, so e with a combining accent counts once.
  const Case cases[] = {
      {"", 0, ""},
      {"te", 2, "A3 00"},
      {"e\xCC\x81", 1, "9F C0"},        // normalised to é
      {"\xE7\x9A\x84", 1, "4C"},       // 的
      {"E", 1, "04"},
      {"\xEF\xAC\x81", 1, nullptr},    // U+FB01 stays one character (no compatibility mapping)
  };
  for (const auto& c : cases) {
    auto [bytes, count] = encode_text_value(c.text);
    EXPECT_EQ(count, c.count) << c.text;
    if (c.bytes) {
      EXPECT_EQ(bytes, hex(c.bytes)) << c.text;
    }
  }
  EXPECT_EQ(encode_text_value("\t").first.size(), 3u);  // 24 bits
}

TEST(TextCoding, DecodeExamplesAndErrors) {
  struct Case { const char* bytes; std::uint64_t count; const char* text; std::size_t used; const char* error; };
  // The used count is rounded up to whole bytes: t alone ends inside the first. Input that stops
  // partway through a code gives the premature end text; 04 is used up exactly by E, so a second
  // character finds no bits and gives the other text.
  const Case cases[] = {
      {"A3 00", 2, "te", 2, nullptr},
      {"A3 00", 1, "t", 1, nullptr},
      {"A3 00 FF", 2, "te", 2, nullptr},  // later bytes stay for the next value
      {"9F C0", 1, "\xC3\xA9", 2, nullptr},
      {"4C", 1, "\xE7\x9A\x84", 1, nullptr},
      {"A3", 2, nullptr, 0, "Huffman decode: Premature end of Huffman bitstream"},
      {"A3 00", 3, nullptr, 0, "Huffman decode: Premature end of Huffman bitstream"},
      {"04", 2, nullptr, 0, "Huffman decode: Unexpected end of data"},
      {"", 1, nullptr, 0, "Huffman decode: Unexpected end of data"},
  };
  for (const auto& c : cases) {
    Bytes in = hex(c.bytes);
    auto r = decode_text_value(in, c.count);
    if (c.error) {
      ASSERT_FALSE(r) << c.bytes;
      EXPECT_EQ(r.error().variant(), QxdError::Variant::InvalidDataMsg);
      EXPECT_EQ(r.error().display(), c.error);
    } else {
      ASSERT_TRUE(r) << c.bytes << ": " << r.error().display();
      EXPECT_EQ(r->text, c.text);
      EXPECT_EQ(r->bytes_used, c.used);
    }
  }
}

TEST(TextCoding, RoundTripAtEveryPositionNearTheEnd) {
  // Long and short codes meeting the end of the input at every bit offset.
  std::string texts[] = {"The quick brown fox \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\t^\x7F",
                         "\xE1\x84\x80\xF0\x90\x80\x80 a\nb", std::string(1, '\0') + "z"};
  for (const std::string& t : texts) {
    for (std::size_t cut = 0; cut <= t.size(); ++cut) {
      std::string part = t.substr(0, cut);
      // Only cut at character boundaries.
      if (cut < t.size() && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) continue;
      auto [bytes, count] = encode_text_value(part);
      if (count == 0) continue;
      auto r = decode_text_value(bytes, count);
      ASSERT_TRUE(r) << r.error().display();
      // The encoder normalises first, so the text that comes back is the NFC form of the part,
      // which may differ from the part itself.
      EXPECT_EQ(r->text, normalize_nfc(part));
      EXPECT_EQ(r->bytes_used, bytes.size());
    }
  }
}

}  // namespace
}  // namespace qxd
