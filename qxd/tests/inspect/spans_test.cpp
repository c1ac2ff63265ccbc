/*
 * Checks the layer that puts colour into report text and the one that keeps raw control bytes out
 * of it. Styled spans open with an escape sequence and close with a reset, and
 * strip_report_colours takes such sequences away again. Other escape bytes are not its concern;
 * printable writes those out as visible hex.
 */
#include "qxd/inspect/spans.hpp"

#include <gtest/gtest.h>

#include "qxd/inspect/printable.hpp"

namespace qxd {
namespace {

TEST(InspectSpans, EachKindThroughTheOneWriter) {
  struct Case {
    std::string got, want;
  };
  // The append functions add to the end of their string, so each one gets its own empty string
  // here.
  std::string white, bold, dimmed, colour;
  append_white(white, "w");
  append_bold_white(bold, "name");
  append_dimmed(dimmed, "... 3 bytes omitted ...");
  append_styled_rgb(colour, "", Rgb{1, 2, 3});
  // The sequences are compared byte for byte: 38;2;r;g;b sets a colour, 37 white, 1;37 bold white
  // and 2 dim. Empty text still gets both its opening sequence and its reset.
  const Case cases[] = {
      {styled_rgb("ok", palette::pass()), "\x1b[38;2;0;200;0mok\x1b[0m"},
      {styled_rgb_owned(std::string("hp"), palette::hash()), "\x1b[38;2;120;200;200mhp\x1b[0m"},
      {rgb_text("⦉", palette::bracket()), "\x1b[38;2;80;80;80m⦉\x1b[0m"},
      {styled_white("9"), "\x1b[37m9\x1b[0m"},
      {white, "\x1b[37mw\x1b[0m"},
      {bold, "\x1b[1;37mname\x1b[0m"},
      {dimmed, "\x1b[2m... 3 bytes omitted ...\x1b[0m"},
      {colour, "\x1b[38;2;1;2;3m\x1b[0m"},
      {std::string(plain_space()), " "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(InspectSpans, PaletteRoles) {
  struct Case {
    Rgb got, want;
  };
  const Case cases[] = {
      {palette::time(), {0xff, 0x96, 0xdc}},       {palette::marker(), {0xa0, 0xff, 0xa0}},
      {palette::signed_number(), {0xff, 0xa0, 0xa0}}, {palette::float_number(), {0xb4, 0xc8, 0xff}},
      {palette::name(), {0xff, 0xdc, 0x96}},       {palette::data(), {0xc8, 0x96, 0xff}},
      {palette::hash(), {0x78, 0xc8, 0xc8}},       {palette::pass(), {0x00, 0xc8, 0x00}},
      {palette::fail(), {0xff, 0x50, 0x50}},       {palette::label(), {0x40, 0x40, 0x40}},
      {palette::bracket(), {0x50, 0x50, 0x50}},    {palette::dim_marker(), {0x80, 0x80, 0x80}},
      {palette::dim_bracket(), {0x64, 0x64, 0x64}}, {palette::dim_number(), {0xc8, 0xc8, 0x64}},
      {palette::frame(), {0x40, 0x40, 0x40}},
  };
  // The index is printed on failure because a row carries no name; row 0 is time and row 14 is
  // frame.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << i;
}

TEST(StripReportColours, RemovesOurSequencesOnly) {
  std::string report = styled_rgb("a", Rgb{9, 9, 9}) + "b\n";
  append_bold_white(report, "c");
  append_dimmed(report, "d");
  EXPECT_EQ(strip_report_colours(report), "ab\ncd");
  // A title sequence starts with ESC ] and not ESC [, so it has to survive, as does the unfinished
  // ESC [ below.
  EXPECT_EQ(strip_report_colours("x\x1b]0;t\x07y"), "x\x1b]0;t\x07y");
  EXPECT_EQ(strip_report_colours("end\x1b["), "end\x1b[");
}

TEST(Printable, ControlCharactersAndStrayBytesWrittenOut) {
  struct Case {
    std::string text;
    bool keep_line_feeds;
    std::string want;
  };
  // Bytes C2 85 are valid UTF-8 for the control character U+0085, so both are written out, as is
  // the lone 9B. E2 9C is a check mark missing its last byte. EF BF BD is a complete character and
  // stays. The literal "\x9b" "2J" is split because a hex escape would take in the digit 2.
  const Case cases[] = {
      {"plain é ✓", true, "plain é ✓"},
      {"a\nb", true, "a\nb"},
      {"a\nb", false, "a\\x0Ab"},
      {"\x1b[31mred\x7f", true, "\\x1B[31mred\\x7F"},
      {"tab\t\r", true, "tab\\x09\\x0D"},
      {"\xC2\x85next", true, "\\xC2\\x85next"},
      {"\x9b" "2J", true, "\\x9B2J"},
      {"cut \xE2\x9C", true, "cut \\xE2\\x9C"},
      {"\xEF\xBF\xBD", true, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printable(c.text, c.keep_line_feeds), c.want) << c.text;
    // Holds with line feeds kept too, since has_unprintable accepts a line feed.
    EXPECT_FALSE(has_unprintable(printable(c.text, c.keep_line_feeds)));
  }
  EXPECT_TRUE(has_unprintable("\x1b"));
  EXPECT_FALSE(has_unprintable("line\n"));
}

}  // namespace
}  // namespace qxd
