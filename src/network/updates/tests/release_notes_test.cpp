// The notes of one release section of a release-notes document.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qorvat/network/updates/release_notes.hpp"

namespace qorvat::network {
namespace {

using Lines = std::vector<std::string>;

TEST(ReleaseNotes, TheNotesOfOneSection) {
  const std::string notes =
      "# Notes\n- not in a section\n## v118\n- **Lead:** first\nplain text\n-no space\n- a ** b **c\r\n"
      "## v117\n- older\n## v11\n- prefix only\n";
  struct Case {
    const char* key;
    Lines lines;
  };
  const Case cases[] = {
      {"v118", {"Lead: first", "a  b c"}},
      {"v117", {"older"}},
      {"v11", {"prefix only"}},
      {"v1", {}},
      {"v116", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(release_note_lines(notes, c.key), c.lines) << c.key;
  EXPECT_EQ(release_note_lines("## v118", "v118"), Lines{});
  EXPECT_EQ(release_note_lines("## v118\n- last line without an end", "v118"), Lines{"last line without an end"});
  EXPECT_EQ(release_note_lines("", "v118"), Lines{});
}

// The shapes of heading and bullet lines: a trailing space after the release's
// name still opens its section, a longer name or a sub-heading does not; an
// indented bullet loses its indentation, a hyphen glued to its text is no
// bullet, and a later heading of the same release adds its bullets too.
TEST(ReleaseNotes, HeadingsAndBulletsByTheirShape) {
  const std::string notes =
      "## v118 \n"
      "   - indented  \n"
      "-glued\n"
      "-\n"
      "### v118\n"
      "- under a sub-heading\n"
      "## v1180\n"
      "- a longer name\n"
      "## v117\n"
      "- older\n"
      "##v118\n"
      "- no space after the marks\n"
      "## v118\n"
      "- **again** later\n";
  const Lines expected = {"indented", "under a sub-heading", "again later"};
  EXPECT_EQ(release_note_lines(notes, "v118"), expected);
  EXPECT_EQ(release_note_lines(notes, "v1180"), Lines{"a longer name"});
  // "##v118" is no heading: its line and bullet stay in the section before it.
  EXPECT_EQ(release_note_lines(notes, "v117"), (Lines{"older", "no space after the marks"}));

  std::string crlf;
  for (char c : notes) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_EQ(release_note_lines(crlf, "v118"), expected);
  EXPECT_EQ(release_note_lines(crlf, "v117"), (Lines{"older", "no space after the marks"}));
}

TEST(ReleaseNotes, TheProgramCarriesNotesOfItsOwnReleaseFirst) {
  const std::string_view notes = embedded_release_notes();
  const std::size_t first = notes.find("\n## ");
  ASSERT_NE(first, std::string_view::npos);
  EXPECT_EQ(notes.substr(first + 1, 8), "## v118\n");
  const Lines lines = release_note_lines(notes, "v118");
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) EXPECT_EQ(line.find("**"), std::string::npos) << line;
  EXPECT_NE(notes.find("- **"), std::string_view::npos) << "notes lead with a bold phrase";
}

}  // namespace
}  // namespace qorvat::network
