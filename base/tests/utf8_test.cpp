/*
 * Checks the UTF-8 helpers on byte strings, both well-formed and broken: clipping, replacing bad
 * sequences, decoding one character at a position, trimming white space, and making control
 * characters visible or removing them. Expected results are spelled as raw bytes, so the tests do
 * not depend on the functions they check.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/utf8.hpp"

namespace base {
namespace {

TEST(ClipOutsideText, CutsAtMostTheLimitAndNeverInsideACharacter) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  // With the three-byte euro starting one byte before the limit, the whole character goes and the
  // result is one byte shorter than allowed. When the euro ends exactly at the limit it stays, and
  // only the b is cut.
  struct Case {
    const char* what;
    std::string text;
    std::string want;
  } cases[] = {
      {"short", "refused", "refused"},
      {"exactly the limit", std::string(kMaxOutsideText, 'a'), std::string(kMaxOutsideText, 'a')},
      {"one past", std::string(kMaxOutsideText + 1, 'a'), std::string(kMaxOutsideText, 'a')},
      {"a character across the limit", std::string(kMaxOutsideText - 1, 'a') + euro,
       std::string(kMaxOutsideText - 1, 'a')},
      {"a character ending at the limit", std::string(kMaxOutsideText - 3, 'a') + euro + "b",
       std::string(kMaxOutsideText - 3, 'a') + euro},
  };
  for (const Case& c : cases) EXPECT_EQ(clip_outside_text(c.text), c.want) << c.what;
}

TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubpart) {
  const std::string r = "\xEF\xBF\xBD";
  // In the long case F1 80 80, E1 80 and C2 are three truncated sequences, so six bytes become
  // three replacements before the b. A surrogate, an overlong form or a value past U+10FFFF has no
  // valid start beyond its lead byte, so there each byte is replaced separately.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain/ascii", "plain/ascii"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      // The example of the Unicode standard's replacement practice.
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" + r + r + r + "b" + r + "c" + r + r + "d"},
      {"\xED\xA0\x80", r + r + r},  // surrogate
      {"\xC0\x80", r + r},          // overlong
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"end\xE2\x82", "end" + r},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
}

TEST(Utf8Decode, WalksCharactersAndReadsIllFormedBytesAsOneReplacement) {
  // The length is how far a caller must advance, also for bad input: F1 80 80 counts as one
  // replacement of 3 bytes, ending before E1, which can start a character of its own.
  struct Case {
    std::string text;
    std::size_t at;
    char32_t c;
    std::size_t length;
  } cases[] = {
      {"a", 0, U'a', 1},
      {"\xC3\xA9", 0, U'\u00E9', 2},
      {"\xE2\x82\xAC", 0, U'\u20AC', 3},
      {"x\xF0\x9F\x98\x80", 1, U'\U0001F600', 4},
      {"\xF1\x80\x80\xE1", 0, 0xFFFD, 3},  // a four-byte lead cut short by another lead
      {"\xE2\x82", 0, 0xFFFD, 2},            // cut off at the end
      {"\xED\xA0\x80", 0, 0xFFFD, 1},       // a surrogate: each byte on its own
      {"\x80", 0, 0xFFFD, 1},
  };
  for (const Case& c : cases) {
    const Utf8Char got = utf8_decode_at(c.text, c.at);
    EXPECT_EQ(got.c, c.c) << c.text;
    EXPECT_EQ(got.length, c.length) << c.text;
  }
}

TEST(Utf8Decode, WhiteSpaceIsTheUnicodeProperty) {
  for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000', U'\u200A',
                     U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<std::uint32_t>(c);
  }
  // These are near misses: neighbours of the control ranges, and invisible characters such as
  // U+200B and U+FEFF that lack the White_Space property.
  for (char32_t c : {U'a', U'\u0008', U'\u000E', U'\u001F', U'\u0084', U'\u200B', U'\u180E', U'\uFEFF', U'\uFFFD'}) {
    EXPECT_FALSE(is_white_space(c)) << static_cast<std::uint32_t>(c);
  }
}

TEST(Utf8Decode, TrimTakesWhiteSpaceOffBothEndsOnly) {
  // Some literals are split in two because a hex escape runs on through every hex digit, so a B
  // right after \xA0 would be read as part of it.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Book club", "Book club"},
      {"  Book club \t\n", "Book club"},
      {"\xE3\x80\x80\xC2\xA0" "Book  club\xE2\x80\xA8", "Book  club"},  // U+3000, U+00A0, U+2028
      {" \xE2\x80\x8B ", "\xE2\x80\x8B"},  // a zero-width space is not White_Space
      {"\xC2\x85\t \xE2\x80\x80", ""},
      {"", ""},
      {" \xFF ", "\xFF"},  // an ill-formed byte is no space
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

TEST(Utf8Controls, ErrorTextsShowControlBytesEscaped) {
  EXPECT_EQ(escape_controls("plain"), "plain");
  // The length of 12 is passed because the text holds a null byte, which would otherwise end it
  // early. The backslash is escaped too, so a literal \x1b in the input can't be mistaken for an
  // escaped byte.
  EXPECT_EQ(escape_controls(std::string("a\x1b[31m\nb\0c\x7f\\", 12)), "a\\x1b[31m\\x0ab\\x00c\\x7f\\x5c");
  EXPECT_EQ(escape_controls("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(Utf8Controls, ScreenTextLosesControlAndBidiCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  // Newline is kept, while tab and carriage return go. Only the ESC byte of a terminal sequence is
  // removed, so its harmless remainder [2J stays as plain text.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"line one\nline two", "line one\nline two"},
      {"bell\a tab\t cr\r esc\x1b[2J del\x7f", "bell tab cr esc[2J del"},
      {"c1 \xC2\x85\xC2\x9B end", "c1  end"},
      {"\xE2\x80\xAE" "evil\xE2\x80\xAC \xE2\x81\xA6" "x\xE2\x81\xA9 \xE2\x80\x8F\xD8\x9C", "evil x "},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x80\x8D", "caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x80\x8D"},  // a joiner stays
      {"bad\xFF", "bad" + r},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_controls_and_bidi(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace base
