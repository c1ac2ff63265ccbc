// Which rows the conversation list shows under its filter, the indexes it
// builds over them, the active row, and the link spans it trusts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qorvat/ui/qorvat_app/render/screens/conversation_screen.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_indexes.hpp"

namespace qorvat::ui {
namespace {

using conversation::MessageRow;

MessageRow row(std::int64_t time, std::string text = "hi", bool mine = false) {
  MessageRow r;
  r.timestamp = time;
  r.content = std::move(text);
  r.is_outgoing = mine;
  return r;
}

// A row that refers to another one by that row's timestamp, not by its index, so a target may name
// a row that does not exist.
MessageRow control_row(std::int64_t time, std::uint8_t kind, std::int64_t target, std::string text = "",
                       bool mine = false) {
  MessageRow r = row(time, std::move(text), mine);
  r.ref_kind = kind;
  r.ref_ts = target;
  return r;
}

// Takes the row by value and returns it with a file attached. The whole hash is filled with one
// byte, so a test can tell files apart by looking at the first byte alone.
MessageRow with_file(MessageRow r, std::uint8_t role, std::uint8_t hash_byte, std::uint64_t size = 10) {
  conversation::RowFile f;
  f.file_role = role;
  f.file_hash.fill(hash_byte);
  f.file_size = size;
  r.file = f;
  return r;
}

MessageRow bond_offer(std::int64_t time) {
  MessageRow r = row(time, "");
  r.control = conversation::ControlValue{.tag = 4};
  return r;
}

// Checks that the row has a control value before reading its tag, since plain rows carry none.
BondOfferTest bond_offers() {
  return [](const MessageRow& r) { return r.control && r.control->tag == 4; };
}

TEST(ConversationRows, VisibilityFollowsTheFilterAndTheRowKind) {
  MessageRow call = row(50, "");
  call.wave_out = 4;
  MessageRow hidden = row(90);
  hidden.deleted = true;
  MessageRow hidden_call = row(95, "");
  hidden_call.wave_out = 1;
  hidden_call.deleted = true;
  // The expected lists below hold positions in this vector, so a new row belongs at the end.
  // Recording 5 folds into its call at 50. Recording 6 names time 77, where no row stands, and
  // recording 14 names the deleted call at 95, so both are shown by themselves.
  const std::vector<MessageRow> rows = {
      row(10),                                           // 0 plain
      control_row(20, kReplyRow, 10, "re"),              // 1 reply
      control_row(30, kEditRow, 10, "fixed"),            // 2 edit of a present row
      control_row(40, kEditRow, 5, "orphan"),            // 3 edit of a missing row
      call,                                              // 4 call
      with_file(control_row(60, kRecordingRow, 50), 1, 1),  // 5 recording with its call
      with_file(control_row(70, kRecordingRow, 77), 1, 2),  // 6 recording without a call
      control_row(80, kReactionRow, 10, "\u2764"),       // 7 reaction
      hidden,                                            // 8 hidden
      control_row(100, kBridgeOutputRow, 0, ""),         // 9 empty bridge output
      control_row(110, kBridgeOutputRow, 0, "ok"),       // 10 bridge output
      bond_offer(120),                                   // 11 bond offer
      control_row(130, 5, 0, "x"),                       // 12 kind 5
      hidden_call,                                       // 13 hidden call
      with_file(control_row(140, kRecordingRow, 95), 1, 3),  // 14 recording of a hidden call
      [] { MessageRow r = row(150, ""); r.control = conversation::ControlValue{.tag = 1}; return r; }(),  // 15 probe
  };
  struct Case {
    std::uint8_t filter;
    std::vector<std::size_t> shown;
  };
  // The other two filters divide what the first one shows: {4, 6, 14} and {0, 1, 3, 10, 11}
  // together make up its eight rows, with none in both.
  const std::vector<Case> cases = {
      {kFilterAll, {0, 1, 3, 4, 6, 10, 11, 14}},
      {kFilterWaves, {4, 6, 14}},
      {kFilterText, {0, 1, 3, 10, 11}},
  };
  for (const Case& c : cases) {
    // The list builder and the single-row test must agree, so each row is also asked about
    // individually below.
    EXPECT_EQ(visible_row_indices(rows, c.filter, bond_offers()), c.shown) << "filter " << int{c.filter};
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const bool expected = std::ranges::find(c.shown, i) != c.shown.end();
      EXPECT_EQ(message_row_visible(rows, rows[i], c.filter, bond_offers()), expected)
          << "row " << i << " filter " << int{c.filter};
    }
  }
  EXPECT_FALSE(message_row_visible(rows, rows[11], kFilterAll, {})) << "without the group test no payload is shown";
}

TEST(ConversationRows, TheNewestEditWinsPerSide) {
  // Its time of 50 is the newest on the other side, but a deleted edit does not count, so "theirs"
  // at 40 stands.
  MessageRow withdrawn = control_row(50, kEditRow, 10, "gone");
  withdrawn.deleted = true;
  const std::vector<MessageRow> rows = {row(10, "first", true), control_row(20, kEditRow, 10, "second", true),
                                        control_row(30, kEditRow, 10, "third", true),
                                        control_row(30, kEditRow, 10, "third bis", true),
                                        control_row(40, kEditRow, 10, "theirs", false), withdrawn};
  // Entries are keyed by the target's time and the side that edited, so four live edits of row 10
  // come down to two entries.
  const EditIndex edits = collect_edits(rows);
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits.at({10, true}), (TimedText{"third bis", 30})) << "an equal time replaces";
  EXPECT_EQ(edits.at({10, false}), (TimedText{"theirs", 40}));
}

TEST(ConversationRows, ANewerEmptyReactionWithdrawsAnOlderOneOfThatSide) {
  const std::vector<MessageRow> rows = {
      row(10),
      control_row(20, kReactionRow, 10, "\U0001F44D", true),
      control_row(40, kReactionRow, 10, "", true),
      control_row(30, kReactionRow, 10, "\U0001F602", true),  // older than the withdrawal: ignored
      control_row(25, kReactionRow, 10, "\u2764", false),
  };
  // The rows are not in time order: 40 comes before 30 in the list. The time therefore has to
  // decide, not the position.
  const ReactionIndex reactions = collect_reactions(rows);
  const RowReactions& r = reactions.at(10);
  ASSERT_TRUE(r.mine);
  // The withdrawal stays in the index as an empty text with its time. Were the entry erased
  // instead, the reaction at 30, read afterwards, would bring the side's reaction back.
  EXPECT_EQ(*r.mine, (TimedText{"", 40}));
  ASSERT_TRUE(r.theirs);
  EXPECT_EQ(r.theirs->text, "\u2764");
}

TEST(ConversationRows, TheRecordingOnThisDeviceBeatsALargerOne) {
  const std::vector<MessageRow> rows = {
      with_file(control_row(10, kRecordingRow, 5), 1, 0xAA, 900),  // elsewhere, larger
      with_file(control_row(11, kRecordingRow, 5), 1, 0xBB, 100),  // here
      with_file(control_row(12, kRecordingRow, 6), 1, 0xCC, 100),
      with_file(control_row(13, kRecordingRow, 6), 1, 0xDD, 100),  // equal size: the earlier stays
      with_file(control_row(14, kRecordingRow, 7), 1, 0xEE, 100),
      with_file(control_row(15, kRecordingRow, 7), 1, 0xEF, 300),  // larger, neither here
  };
  // Reports only the 0xBB file as present on this device.
  const BlobStateFn state = [](const std::array<std::uint8_t, 32>& h) -> std::uint8_t { return h[0] == 0xBB ? 1 : 0; };
  const auto companions = collect_recording_companions(rows, state);
  // The index maps a call's time to a position in rows. For call 5, row 1 with 100 bytes wins over
  // row 0 with 900, because presence is weighed before size.
  EXPECT_EQ(companions.at(5), 1u);
  EXPECT_EQ(companions.at(6), 2u);
  // Neither file is present, so size decides: 300 beats 100 and row 5 replaces row 4.
  EXPECT_EQ(companions.at(7), 5u);
}

TEST(ConversationRows, CallLanesKeepTheLaterRecordingOfEachSide) {
  const std::vector<MessageRow> rows = {
      with_file(control_row(10, kRecordingRow, 5, "", true), 2, 1),
      with_file(control_row(11, kRecordingRow, 5, "", true), 2, 2),
      with_file(control_row(12, kRecordingRow, 5, "", false), 2, 3),
  };
  // Copied out, because the map returned by the call is a temporary that is gone once this
  // statement ends.
  const CallLanes lanes = collect_call_lanes(rows).at(5);
  ASSERT_TRUE(lanes.mine && lanes.theirs);
  // Element 0 is the hash's fill byte, so 2 identifies the second of the two outgoing recordings.
  EXPECT_EQ((*lanes.mine)[0], 2);
  EXPECT_EQ((*lanes.theirs)[0], 3);
}

TEST(ConversationRows, TheActiveRow) {
  conversation::Id32 here{}, elsewhere{};
  here.fill(1);
  elsewhere.fill(2);
  const std::vector<MessageRow> rows = {row(10), row(20, "x", true), control_row(30, kReactionRow, 10, "y")};
  // Positions in rows, not times. Row 2, the reaction, is left out, yet the second case below
  // still makes it active through a mark.
  const std::vector<std::size_t> visible = {0, 1};
  struct Case {
    const char* name;
    std::optional<RowRef> marked, dismissed;
    std::optional<std::size_t> active;
  };
  // A mark settles the matter: if it names another conversation or a missing row, the result is
  // empty and does not fall back to the newest row. Without a mark the newest shown row is active,
  // unless the dismissal names that very row in this conversation.
  const std::vector<Case> cases = {
      {"newest shown row", std::nullopt, std::nullopt, 1},
      {"marked here though not shown", RowRef{here, 30, false}, std::nullopt, 2},
      {"marked elsewhere", RowRef{elsewhere, 10, false}, std::nullopt, std::nullopt},
      {"marked row that is gone", RowRef{here, 99, false}, std::nullopt, std::nullopt},
      {"newest dismissed", std::nullopt, RowRef{here, 20, true}, std::nullopt},
      {"an older row dismissed", std::nullopt, RowRef{here, 10, false}, 1},
      {"dismissed in another conversation", std::nullopt, RowRef{elsewhere, 20, true}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(active_row_index(rows, visible, here, c.marked, c.dismissed), c.active) << c.name;
  }
  // A newer row ends the dismissal.
  std::vector<MessageRow> newer = rows;
  newer.push_back(row(40));
  const std::vector<std::size_t> shown = {0, 1, 3};
  // The added row has position 3 and time 40. The dismissal still names time 20, which is no
  // longer the newest, so it has no effect.
  EXPECT_EQ(active_row_index(newer, shown, here, std::nullopt, RowRef{here, 20, true}), 3u);
}

TEST(ConversationRows, LinkSpansThatLeaveTheTextOrCutACharacterAreSkipped) {
  const std::string text = "see h\u00E9 https://a.example and more";  // é is two bytes at 5..6
  const auto link = [](std::uint32_t start, std::uint32_t len, std::string url) {
    return conversation::RowLink{std::move(url), start, len, 1};
  };
  // Starts and lengths count bytes. The text is 34 bytes long, so 30 + 20 leaves it; 6 falls on
  // the second byte of é; and 10 to 15 lies inside the first link's 8 to 25.
  const std::vector<conversation::RowLink> links = {
      link(8, 17, "https://a.example"),  // good
      link(6, 3, "cut"),                 // starts inside é
      link(30, 20, "past the end"),      // leaves the text
      link(10, 5, "overlaps"),           // overlaps the first
      link(0, 0, "empty"),
  };
  const std::vector<LinkSegment> kept = row_link_segments(text, links);
  ASSERT_EQ(kept.size(), 1u);
  // A segment holds its end rather than its length: 8 + 17 gives 25.
  EXPECT_EQ(kept[0], (LinkSegment{8, 25, "https://a.example"}));
}

TEST(ConversationRows, QuotesAreCutByCharactersAndShownOnOneLine) {
  const std::string long_text(60, 'a');
  std::string accents;
  // These 57 characters take 114 bytes, so a limit counted in bytes would cut the quote far too
  // early.
  for (int i = 0; i < 57; ++i) accents += "\u00E9";
  const std::vector<MessageRow> rows = {row(10, "two\nlines"), row(20, long_text), row(30, accents),
                                        row(40, std::string(56, 'b'))};
  const auto display = [&](std::size_t i) { return rows[i].content; };
  bool found = false;
  EXPECT_EQ(quote_text(rows, 10, 56, display, &found), "two \u00B7 lines");
  EXPECT_TRUE(found);
  // The ellipsis comes on top of the limit: 60 letters cut at 48 give 49 characters.
  EXPECT_EQ(quote_text(rows, 20, 48, display), std::string(48, 'a') + "\u2026");
  std::string cut;
  for (int i = 0; i < 56; ++i) cut += "\u00E9";
  EXPECT_EQ(quote_text(rows, 30, 56, display), cut + "\u2026") << "57 characters";
  EXPECT_EQ(quote_text(rows, 40, 56, display), std::string(56, 'b')) << "exactly 56 characters";
  // The flag is still true from the first call, so the check below proves that a failed lookup
  // writes false to it.
  EXPECT_EQ(quote_text(rows, 99, 56, display, &found), "\u2026");
  EXPECT_FALSE(found);
}

TEST(ConversationRows, ReplaceAsciiChar) {
  // Each match grows from one byte to four, so these 4 bytes become 10, including the tab at the
  // very end.
  EXPECT_EQ(replace_ascii_char("a\tb\t", '\t', {' ', ' ', ' ', ' '}), "a    b    ");
  // The two middle bytes are the UTF-8 form of the raised dot, so this replacement is the same " ·
  // " that joins the lines of a quote.
  EXPECT_EQ(replace_ascii_char("", '\n', {' ', '\xC2', '\xB7', ' '}), "");
}

}  // namespace
}  // namespace qorvat::ui
