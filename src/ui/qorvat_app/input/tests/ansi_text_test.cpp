// Terminal colour escapes read into coloured spans, and an inspected log record.

#include <gtest/gtest.h>

#include "qorvat/ui/qorvat_app/input/ansi_text.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "qxd/builder.hpp"

namespace qorvat::ui {
namespace {

using theme::kInk;
using theme::kMuted;

// An item that yields no number must be passed over, not end the walk: "x", the empty item and
// 99999999999, which exceeds 32 bits, are dropped, yet the 4 after them is still returned.
TEST(SgrCodes, NumbersWithAPlusAreReadAndOtherItemsSkipped) {
  SgrCodes it("1;+37;x;;99999999999;4");
  std::vector<std::uint32_t> got;
  while (const auto c = it.next()) got.push_back(*c);
  EXPECT_EQ(got, (std::vector<std::uint32_t>{1, 37, 4}));
}

TEST(AnsiLineSpans, EachSequenceSetsTheColourOfTheRunAfterIt) {
  // The complement row works by channel: 255, 0, 16 become 00, ff, ef under an opaque alpha. In
  // the row with 256, the green value shifted by 8 is 0x10000, and 0xffffffff less that is
  // 0xfffeffff, so the excess carries into red.
  const struct {
    const char* name;
    std::string_view line;
    LogLine spans;
  } cases[] = {
      {"plain text is muted", "abc", {{"abc", kMuted}}},
      {"1;37 is ink, 0 back to muted", "a\x1b[1;37mb\x1b[0mc", {{"a", kMuted}, {"b", kInk}, {"c", kMuted}}},
      {"97 is ink too", "\x1b[97mx", {{"x", kInk}}},
      {"31 alone is muted", "\x1b[31mred", {{"red", kMuted}}},
      {"38;2;r;g;b is the complement", "\x1b[38;2;255;0;16mz", {{"z", 0xff00ffefu}}},
      {"38;2 with g past a byte is not clamped", "\x1b[38;2;0;256;0mz", {{"z", 0xfffeffffu}}},
      {"0 among others is no reset", "\x1b[0;37mq", {{"q", kInk}}},
      {"an escape before another character drops both", "a\x1bXb", {{"ab", kMuted}}},
      {"a sequence without its m runs to the end", "a\x1b[37", {{"a", kMuted}}},
      {"a lone escape at the end goes", "a\x1b", {{"a", kMuted}}},
      {"empty runs make no span", "\x1b[37m\x1b[0m", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ansi_line_spans(c.line), c.spans) << c.name;
}

TEST(AnsiTextLines, OneEntryPerLine) {
  const std::vector<LogLine> lines = ansi_text_lines("a\n\x1b[37mb\n");
  // Two line feeds make three entries: here the closing one does open an empty last line, unlike
  // in the inspected record below.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (LogLine{{"a", kMuted}}));
  EXPECT_EQ(lines[1], (LogLine{{"b", kInk}}));
  EXPECT_TRUE(lines[2].empty());
}

// Builds a small real record and looks for its section name and message in the report, without
// fixing the layout, so the report's wording can change freely.
TEST(InspectedRecordLines, ARecordReadsAsItsReportAndAnUnreadableHeaderAsTheError) {
  qxd::QxdBuilder b;
  b.add_section_fields("log", {{"msg", qxd::QxdType::d("hello")}});
  logging::LogEntry entry;
  entry.raw = b.build().value();
  const std::vector<LogLine> lines = inspected_record_lines(entry);
  // This has to be an ASSERT, because lines.back() below would be undefined on an empty result.
  ASSERT_GT(lines.size(), 2u);
  const auto text_of = [](const LogLine& line) {
    std::string joined;
    // A line may be split into several spans by colour, so the texts are joined before searching;
    // a word could otherwise straddle two spans.
    for (const LogSpan& s : line) joined += s.text;
    return joined;
  };
  bool section = false, value = false;
  for (const LogLine& line : lines) {
    const std::string joined = text_of(line);
    EXPECT_EQ(joined.find('\x1b'), std::string::npos) << "colours are spans, never escapes: " << joined;
    section = section || joined.find("log") != std::string::npos;
    value = value || joined.find("hello") != std::string::npos;
  }
  EXPECT_TRUE(section) << "the report names the record's section";
  EXPECT_TRUE(value) << "the report shows the record's message";
  EXPECT_FALSE(text_of(lines.back()).empty()) << "the report's closing line feed opens no empty line";

  // Three bytes are too few for the header, so the same entry now takes the error path, which must
  // give exactly one line.
  entry.raw.resize(3);
  const std::vector<LogLine> failed = inspected_record_lines(entry);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(text_of(failed[0]), "inspect failed: Data too short for Quire Exchange Document");
}

}  // namespace
}  // namespace qorvat::ui
