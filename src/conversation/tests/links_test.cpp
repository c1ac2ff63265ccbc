/*
 * Checks how links are found in text, merged with labelled ones, shortened to a label and
 * collected for a row. Positions here are byte offsets, unlike the character positions of draft
 * links, so texts with multi-byte characters show whether the offsets are right.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qorvat/conversation/links.hpp"

namespace qorvat::conversation {
namespace {

struct Found {
  std::uint32_t start;
  std::string text;
  friend bool operator==(const Found&, const Found&) = default;
};

// Checks each mark against the text before reducing it to start and address: the range it names
// must hold exactly the address it carries.
std::vector<Found> found(std::string_view text) {
  std::vector<Found> out;
  for (const RowMark& m : scan_link_tokens(text)) {
    EXPECT_EQ(m.kind, 1);
    EXPECT_EQ(m.len, m.text.size());
    EXPECT_EQ(text.substr(m.start, m.len), m.text);
    out.push_back({m.start, m.text});
  }
  return out;
}

TEST(Links, WordsThatAreLinks) {
  struct Case {
    std::string text;
    std::vector<Found> links;
  };
  // The prefix is 10 bytes, and 2039 more make 2049. The last two cases set the limit: this
  // address is refused, and its first 2048 bytes are accepted.
  const std::string long_address = "https://h/" + std::string(2039, 'a');  // 2049 bytes
  const std::vector<Case> cases = {
      {"see https://example.org/a).", {{4, "https://example.org/a"}}},
      {"HTTPS://Example.org/X and Http://b.c", {{0, "HTTPS://Example.org/X"}, {26, "Http://b.c"}}},
      {"http:// https://", {}},
      {"https://x", {{0, "https://x"}}},
      {"http://!?", {}},
      {"ftp://files.example mailto:a@b www.example.org", {}},
      {"https://a.b\u00A0https://c.d", {{0, "https://a.b"}, {13, "https://c.d"}}},
      {"(https://a.b) \"https://c.d\"\u2026", {}},
      {"line\nhttps://n.ex/p?q=1,\u3000https://m.ex]}", {{5, "https://n.ex/p?q=1"}, {27, "https://m.ex"}}},
      {"x\u2028https://a.b/\u2026", {{4, "https://a.b/"}}},
      {"nohttps://glued.example", {}},
      {long_address, {}},
      {long_address.substr(0, 2048), {{0, long_address.substr(0, 2048)}}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.text), c.links) << c.text;
}

TEST(Links, AtMostThirtyTwoByPosition) {
  std::string text;
  // Offers 40 addresses, h0 to h39; the first 32 are kept, so the last one is h31.
  for (int i = 0; i < 40; ++i) text += "https://h" + std::to_string(i) + ".ex ";
  const std::vector<RowMark> marks = scan_link_tokens(text);
  ASSERT_EQ(marks.size(), kMaxLinks);
  EXPECT_EQ(marks.front().text, "https://h0.ex");
  EXPECT_EQ(marks.back().text, "https://h31.ex");
}

TEST(Links, ALabelledLinkBeatsADetectedOne) {
  const std::string text = "go https://a.ex/one now https://b.ex";
  // Covers bytes 6 to 10, inside the detected address that runs from 3 to 19. The overlap removes
  // the detected link, and the one further on stays.
  std::vector<RowMark> pending = {RowMark{.kind = 1, .start = 6, .len = 4, .text = "https://label.ex"}};
  const std::vector<RowMark> marks = extract_links(pending, text);
  EXPECT_TRUE(pending.empty());
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].text, "https://label.ex");
  EXPECT_EQ(marks[0].start, 6u);
  EXPECT_EQ(marks[1].text, "https://b.ex");

  // A pending mark that does not validate is dropped after it has kept the
  // detected link it overlaps out.
  std::vector<RowMark> bad = {RowMark{.kind = 1, .start = 3, .len = 5, .text = "ftp://x"}};
  const std::vector<RowMark> kept = extract_links(bad, text);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].text, "https://b.ex");
}

TEST(Links, TheLabelOfAnAddress) {
  EXPECT_EQ(link_label("https://example.org/a"), "example.org/a");
  EXPECT_EQ(link_label("https://host/"), "host");
  EXPECT_EQ(link_label("https:///"), "");
  // Repeated schemes at the front and all slashes at the end are stripped, not just one of each.
  EXPECT_EQ(link_label("https://https://http://h//"), "h");
  EXPECT_EQ(link_label("HTTPS://h"), "HTTPS://h") << "case-sensitive";
}

TEST(Links, CollectedLinksAreValidAndApart) {
  // The accented letter takes two bytes, so the addresses lie at 5 to 16 and 17 to 28, and the
  // text ends at 28. A length of 20 from 17 would reach 37.
  const std::string text = "ab\xC3\xA9 https://x.y https://z.w";
  const std::vector<RowMark> marks = {
      {.kind = 1, .start = 5, .len = 11, .text = "https://x.y"},
      {.kind = 2, .start = 17, .len = 11, .text = "https://z.w"},  // not a link kind
      {.kind = 1, .start = 3, .len = 2, .text = "https://mid"},    // inside the two-byte character
      {.kind = 1, .start = 6, .len = 3, .text = "https://late"},   // overlaps the first
      {.kind = 1, .start = 17, .len = 20, .text = "https://z.w"},  // past the end
      {.kind = 1, .start = 17, .len = 11, .text = "https://z.w"},
  };
  // Just the first and last marks survive. The refused ones before the last do not block its
  // range, even where they start at the same byte.
  const std::vector<RowLink> links = collect_links(text, marks);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].start, 5u);
  EXPECT_EQ(links[1].start, 17u);
}

}  // namespace
}  // namespace qorvat::conversation
