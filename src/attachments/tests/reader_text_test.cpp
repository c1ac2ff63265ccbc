/*
 * Checks how an attachment's bytes become the lines of the reader: line endings are removed, tabs
 * widened, invalid UTF-8 replaced and oversized text refused.
 */
#include "qorvat/attachments/reader_text.hpp"

#include <gtest/gtest.h>

namespace qorvat::attachments {
namespace {

using Lines = std::vector<std::string>;

TEST(ReaderText, Lines) {
  struct Case {
    const char* name;
    std::string text;
    Lines want;
  };
  // A sequence cut short, E2 82, gives one replacement character for both bytes, while the
  // overlong pair C0 AF gives one for each. A final line feed adds no empty line, and empty input
  // is a success with no lines.
  const Case cases[] = {
      {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
      {"no final line feed", "a\nb", {"a", "b"}},
      {"empty lines kept inside", "a\n\nb\n", {"a", "", "b"}},
      {"tab", "\tx", {"    x"}},
      {"invalid byte", "a\xFF" "b", {"a\xEF\xBF\xBD" "b"}},
      {"cut sequence", "a\xE2\x82", {"a\xEF\xBF\xBD"}},
      {"overlong pair", "\xC0\xAF", {"\xEF\xBF\xBD\xEF\xBF\xBD"}},
      {"valid", "caf\xC3\xA9 \xF0\x9F\x98\x80", {"caf\xC3\xA9 \xF0\x9F\x98\x80"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    const auto lines = reader_lines(base::as_bytes(c.text));
    ASSERT_TRUE(lines) << c.name;
    EXPECT_EQ(*lines, c.want) << c.name;
  }
}

TEST(ReaderText, AtMostFourMebibytes) {
  // The limit is inclusive: kReaderLimit bytes are read, and one more is refused outright instead
  // of being cut off.
  base::Bytes text(kReaderLimit, 'a');
  EXPECT_TRUE(reader_lines(text));
  text.push_back('a');
  EXPECT_FALSE(reader_lines(text));
}

}  // namespace
}  // namespace qorvat::attachments
