/*
 * Checks three helpers that answer questions about rows: whether one edits another, whether its
 * text is unsettled, and which kept text belongs to it.
 */
#include "qorvat/conversation/row_display.hpp"

#include <gtest/gtest.h>

namespace qorvat::conversation {
namespace {

TEST(RowDisplay, EditsAreLiveRowsOfTheEditKindNamingTheTarget) {
  const auto row = [](std::uint8_t kind, std::int64_t ref, bool deleted) {
    MessageRow r;
    r.ref_kind = kind;
    r.ref_ts = ref;
    r.deleted = deleted;
    return r;
  };
  EXPECT_TRUE(is_edit_of(row(kEditRef, 40, false), 40));
  EXPECT_FALSE(is_edit_of(row(kEditRef, 40, true), 40)) << "deleted";
  EXPECT_FALSE(is_edit_of(row(kEditRef, 41, false), 40)) << "another row";
  EXPECT_FALSE(is_edit_of(row(1, 40, false), 40)) << "a reply";
}

TEST(RowDisplay, OnlyARowWithTextIsUnsettled) {
  MessageRow r;
  r.unsettled = true;
  // The flag alone is not enough while the content is empty.
  EXPECT_FALSE(is_unsettled(r));
  r.content = "typing";
  EXPECT_TRUE(is_unsettled(r));
  r.unsettled = false;
  EXPECT_FALSE(is_unsettled(r));
}

TEST(RowDisplay, KeptTextsAreFoundByTheRowsSenderAndPlace) {
  Conversation c;
  c.rows.resize(3);
  Id32 ana{};
  ana[0] = 7;
  // Rows 0 and 1 keep the default author, so row 1 must match only the entry stored under Id32{}.
  c.rows[2].author = ana;
  c.row_texts[{.sender = Id32{}, .index = 1}] = "one";
  c.row_texts[{.sender = ana, .index = 2}] = "two";
  c.row_texts[{.sender = ana, .index = 1}] = "not row 1's sender";
  // Row 0 exists but has no kept text, which gives null just as an index past the end does.
  EXPECT_EQ(cached_row_text(c, 0), nullptr);
  ASSERT_NE(cached_row_text(c, 1), nullptr);
  EXPECT_EQ(*cached_row_text(c, 1), "one");
  ASSERT_NE(cached_row_text(c, 2), nullptr);
  EXPECT_EQ(*cached_row_text(c, 2), "two");
  EXPECT_EQ(cached_row_text(c, 3), nullptr) << "past the rows";
}

}  // namespace
}  // namespace qorvat::conversation
