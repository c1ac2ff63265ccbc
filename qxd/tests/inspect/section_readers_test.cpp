/*
 * Checks the two ways of reading a section's fields, up to its closing bracket or by the count in
 * a table entry, and the small text helpers beside them. Byte strings are assembled from encoded
 * fields, read, and flattened to one line of text, so that successes and errors share a table.
 * Where an error comes from the field or value parser, the expected text is taken from that parser
 * instead of being copied here.
 */
#include "qxd/inspect/section_readers.hpp"

#include <gtest/gtest.h>

#include "qxd/inspect/spans.hpp"

namespace qxd {
namespace {

base::Bytes joined(std::initializer_list<base::Bytes> parts) {
  base::Bytes out;
  for (const base::Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

base::Bytes ascii(std::string_view s) { return base::Bytes(s.begin(), s.end()); }

base::Bytes u3_field(std::string name, std::uint8_t v) { return QxdField{std::move(name), {QxdType::u3(v)}}.encode(); }

TocEntry counted_entry(std::uint64_t offset, std::uint64_t count) {
  TocEntry e;
  // The size stays 1 whatever the section's real length, so the rows that read two fields show
  // that the counted read is not limited by it.
  e.offset = offset;
  e.count = count;
  e.size = 1;
  return e;
}

// The reader's own text for a field that does not read at `bytes`.
std::string field_error_at(const base::Bytes& bytes, std::size_t pos) {
  // The bytes must fail to parse at pos, as error() is taken without a check. pos is a copy, so
  // moving it has no effect on the caller.
  return QxdField::parse(bytes, pos).error();
}

std::string read_outcome(const SectionRead& r) {
  if (!r) return "error: " + r.error();
  std::string names;
  // A section without fields gives "fields: " with nothing after it, which keeps an empty success
  // distinct from an error.
  for (const QxdField& f : *r) names += (names.empty() ? "" : ",") + f.name;
  return "fields: " + names;
}

TEST(SectionReaders, ReadToTheClose) {
  const base::Bytes two = joined({ascii("["), u3_field("a", 1), u3_field("b", 2), ascii("]")});
  const base::Bytes named = joined({ascii("["), QxdType::d("log").encode(), QxdType::n(1).encode(),
                                    QxdType::b(20).encode(), u3_field("a", 1), ascii("]")});
  const base::Bytes number_name = joined({ascii("["), QxdType::u3(4).encode(), u3_field("a", 1), ascii("]")});
  // The last three bytes open a field that cannot be read, which is why the expected error below
  // is taken at size() - 3.
  const base::Bytes broken = joined({ascii("["), u3_field("a", 1), ascii("(zz")});
  struct Case {
    base::Bytes bytes;
    std::uint64_t offset;
    std::string want;
  };
  // This reader wants '[' exactly at the offset, so a leading '>' is refused. Running out of bytes
  // between fields ends the section like a ']' does: "[" alone reads as empty.
  const Case cases[] = {
      {two, 0, "fields: a,b"},
      {two, two.size(), "error: Offset beyond file length"},
      {two, 1, "error: Expected '[' at section start"},
      {joined({ascii(">"), two}), 0, "error: Expected '[' at section start"},
      {ascii("[]"), 0, "fields: "},
      {ascii("["), 0, "fields: "},
      {named, 0, "fields: a"},
      {number_name, 0, "error: Expected d type for section name"},
      {ascii("[d"), 0, "error: Failed to parse section name: " + [] {
         // Parses the same lone byte that follows the bracket, so the expected message keeps up
         // with the value parser's wording.
         std::size_t pos = 0;
         const base::Bytes b = ascii("d");
         return QxdType::parse(b, pos).error().display();
       }()},
      {broken, 0, "error: " + field_error_at(broken, broken.size() - 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(read_outcome(read_section_to_close(c.bytes, c.offset)), c.want) << c.want;
}

TEST(SectionReaders, ReadTheRecordedCount) {
  const base::Bytes two = joined({ascii(">["), u3_field("a", 1), u3_field("b", 2)});
  const base::Bytes closed = joined({two, ascii("]")});
  struct Case {
    base::Bytes bytes;
    TocEntry entry;
    std::string want;
  };
  // Here a '>' at the offset is stepped over, so offsets 0 and 1 both reach the bracket. The count
  // decides where reading stops: a count of 1 leaves the second field unread, and no ']' is
  // needed. Field numbers in errors start at 0, so a third field that is absent is reported as
  // 2/3, while a ']' in its place gives the field parser's own error.
  const Case cases[] = {
      {two, counted_entry(0, 2), "fields: a,b"},
      {closed, counted_entry(1, 1), "fields: a"},
      {two, counted_entry(two.size(), 1), "error: Offset " + std::to_string(two.size()) + " beyond file length " +
                                       std::to_string(two.size())},
      {ascii(">"), counted_entry(0, 1), "error: Offset 0 beyond file length 1"},
      {ascii("A["), counted_entry(0, 1), "error: Expected '[' at offset 0, found 41 ('A')"},
      {ascii(">\x1b"), counted_entry(0, 1), "error: Expected '[' at offset 1, found 1b ('\x1b')"},
      {two, counted_entry(0, 3), "error: Unexpected end of file at field 2/3"},
      {closed, counted_entry(0, 3), "error: Field 2: " + field_error_at(closed, closed.size() - 1)},
      {ascii("[]"), counted_entry(0, 0), "fields: "},
      {joined({ascii("["), QxdType::i(-1).encode()}), counted_entry(0, 1), "error: Expected d type for section name"},
      // A count far beyond what the bytes hold is believed only as far as fields follow.
      {two, counted_entry(0, UINT64_MAX), "error: Unexpected end of file at field 2/18446744073709551615"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_outcome(read_section_counted(c.bytes, c.entry)), c.want) << c.want;
}

TEST(SectionReaders, Utilities) {
  // Blank lines inside the text are kept, but a final line feed ends the last line and does not
  // start another, so "\n" is one empty line and "" is none.
  EXPECT_EQ(split_lines("a\n\nb"), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_EQ(split_lines("a\n"), (std::vector<std::string_view>{"a"}));
  EXPECT_TRUE(split_lines("").empty());
  EXPECT_EQ(split_lines("\n"), (std::vector<std::string_view>{""}));
  // The second argument is an upper limit: three bytes with a limit of 2 give two texts, one byte
  // with a limit of 5 gives one.
  EXPECT_EQ(hex_byte_texts(base::Bytes{10, 255, 0}, 2), (std::vector<std::string>{"0A", "FF"}));
  EXPECT_EQ(hex_byte_texts(base::Bytes{1}, 5), (std::vector<std::string>{"01"}));
  EXPECT_EQ(strip_report_colours(field_branch()), "├─");
  EXPECT_EQ(strip_report_colours(last_field_branch()), "╰─");
  EXPECT_EQ(field_branch(), styled_rgb("├", palette::frame()) + styled_rgb("─", palette::frame()));
  std::vector<TocEntry> entries(3);
  entries[0].size = 5;
  entries[2].size = 1;
  // The result points into the vector passed in, so it is usable only while those entries stay in
  // place. The middle entry, whose size was not set, is left out.
  EXPECT_EQ(sized_toc_entries(entries), (std::vector<const TocEntry*>{&entries[0], &entries[2]}));
}

}  // namespace
}  // namespace qxd
