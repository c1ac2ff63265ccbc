// The texts of conversation rows: bodies by kind, previews, call texts and
// durations, ages, image sizes, group authors, edits, transfer shares and
// micro previews from a peer's bytes.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "digit_glyphs.hpp"
#include "qorvat/conversation/row_display.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/time_format.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_content.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

using conversation::MessageRow;

// Lets the age cases be written in seconds although row times are in ticks.
constexpr std::int64_t kRowSecond = qxd::OrvenTime::ticks_per_second;
// A fixed present for the ages, so they do not depend on the clock.
constexpr std::int64_t kRowNow = 1'000'000 * kRowSecond;

// Fills the whole hash with one byte, so a blob can be named by a small number and recognised by
// its first byte.
BlobHash hash_of(std::uint8_t b) {
  BlobHash h{};
  h.fill(b);
  return h;
}

base::Bytes bytes_of(std::string_view s) { return base::Bytes(s.begin(), s.end()); }

// Builds preview bytes: width, height, then the pixel data at three bytes per pixel. The data
// length is a separate argument so that a test can make it disagree with the dimensions.
base::Bytes micro(std::uint8_t w, std::uint8_t h, std::size_t pixel_bytes) {
  base::Bytes b{w, h};
  b.resize(2 + pixel_bytes, 0x40);
  return b;
}

MessageRow text_row(std::string text) {
  MessageRow row;
  row.content = std::move(text);
  return row;
}

// An attachment row of `kind` whose blob is hash_of(blob).
MessageRow attachment_row(std::uint8_t kind, std::string text = {}, base::Bytes pv = {}, std::uint8_t blob = 1) {
  // By default the blob is number 1, which the fixture reports as not on this device.
  MessageRow row = text_row(std::move(text));
  row.attachment = conversation::RowAttachment{.attach_kind = kind};
  row.attach_pv = std::move(pv);
  row.file = conversation::RowFile{.file_role = 0, .file_hash = hash_of(blob), .file_size = 2048, .file_name = "f"};
  return row;
}

// Role 0 is labelled as a plain file and role 1 as a recording, as the cases below show.
MessageRow file_row(std::uint8_t role, std::string name, std::uint64_t size, std::uint8_t blob) {
  MessageRow row;
  row.file = conversation::RowFile{.file_role = role, .file_hash = hash_of(blob), .file_size = size, .file_name = std::move(name)};
  return row;
}

class RowContent : public ::testing::Test {
 protected:
  void SetUp() override {
    caches.conversation = &conv;
    // The answers are 1 for a held blob, 2 for one whose state is not known yet and 0 for one
    // known to be absent. Blob 7 gives 1, blob 9 gives 2 and the others used here give 0.
    caches.blob_state = [this](const BlobHash& h) -> std::uint8_t { return held.contains(h) ? 1 : h[0] == 9 ? 2 : 0; };
  }
  // The display base outlives a single call and the table below changes it, so it is put back to
  // 12 for the tests that follow.
  void TearDown() override { text::set_display_base(12); }
  // Index 99 lies past the rows of `conv`, so no kept text is found for the row unless a case
  // passes a real index.
  std::string body(const MessageRow& row, const Playback& playback = {}, std::size_t index = 99) {
    return row_body_text(caches, row, index, playback);
  }

  std::set<BlobHash> held = {hash_of(7)};  // blob 7 is on this device, blob 9 not known yet
  conversation::Conversation conv;
  // Holds pointers and a closure into this fixture, so `conv` and `held` must live as long as it
  // is used.
  RowCaches caches;
};

TEST_F(RowContent, TextsOfRows) {
  MessageRow unsettled = text_row("secret draft");
  unsettled.unsettled = true;
  // Row 0 has neither text nor file and can only get a body from the kept texts; row 1 has no kept
  // text and falls back to its file label.
  conv.rows = {text_row(""), file_row(0, "notes.txt", 1536, 3)};
  // The key joins the sender, left zero here, with the row's index in the conversation.
  conv.row_texts[{.sender = {}, .index = 0}] = "kept for the row";
  // 56 characters is the longest preview shown whole; one more brings the cut and the ellipsis.
  const std::string s56(56, 'x');
  std::string e57;
  // Each of these characters takes two bytes in UTF-8, so 57 of them are 114 bytes. Cutting after
  // 56 characters keeps 112 bytes, while a cut after 56 bytes would keep just 28 characters.
  for (int i = 0; i < 57; ++i) e57 += "\u00E9";
  MessageRow own = text_row("mine");
  own.author = hash_of(4);
  // Has the same author as `theirs`, so the outgoing mark alone accounts for the missing name.
  own.is_outgoing = true;
  MessageRow theirs = text_row("theirs");
  theirs.author = hash_of(4);
  MessageRow stranger = text_row("who");
  stranger.author = hash_of(5);
  const MemberName members[] = {{hash_of(4), "Ana"}};

  struct Case {
    const char* what;
    std::uint8_t base;
    // A closure and not a ready string, because the text depends on the display base in force when
    // it is made.
    std::function<std::string()> got;
    std::string want;
  };
  // Some numbers behind the texts: a 2 by 2 micro preview needs 2 * 2 * 3 = 12 bytes, so 11 count
  // as none. Dozenal digits appear as the byte 0x10 plus the digit: 640 is 4 * 144 + 5 * 12 + 4,
  // hence 0x14 0x15 0x14, and 30 s ends in 2 and 6. Ages round down, so one tick short of 60 s
  // reads 59s. For the earliest time, a plain subtraction from now would overflow 64 bits, yet the
  // age must come out positive and finite.
  const Case cases[] = {
      {"a text row", 12, [&] { return body(text_row("hello")); }, "hello"},
      {"an unsettled row hides its text", 12, [&] { return body(unsettled); }, "\u2026"},
      {"kind 0 without text", 12, [&] { return body(attachment_row(0)); }, "\U0001F4CE"},
      {"kind 0 with text", 12, [&] { return body(attachment_row(0, "see this")); }, "see this"},
      {"kind 1 with a micro preview", 12, [&] { return body(attachment_row(1, "", micro(2, 2, 12))); }, ""},
      {"kind 1 held here", 12, [&] { return body(attachment_row(1, "", {}, 7)); }, ""},
      {"kind 1 with neither", 12, [&] { return body(attachment_row(1, "", micro(2, 2, 11))); }, "\u2026"},
      {"kind 2 with neither", 12, [&] { return body(attachment_row(2, "caption")); }, "\u2026"},
      {"kind 3 without text", 12, [&] { return body(attachment_row(3)); }, "\u25B7\uFE0E"},
      {"kind 3 with text", 12, [&] { return body(attachment_row(3, "clip")); }, "clip"},
      {"kind 4 not here", 12, [&] { return body(attachment_row(4, "song")); }, "\u2026"},
      {"kind 4 not known yet", 12, [&] { return body(attachment_row(4, "song", {}, 9)); }, "\u2026"},
      {"kind 4 held here", 12, [&] { return body(attachment_row(4, "song", {}, 7)); }, "song"},
      {"kind 4 being played", 10,
       [&] { return body(attachment_row(4, "song", {}, 7), {.blob = hash_of(7), .playing = true, .percent = 42}); },
       "\u25A0 playing \u00B7 42%"},
      {"kind 4, another blob playing", 10,
       [&] { return body(attachment_row(4, "song", {}, 7), {.blob = hash_of(8), .playing = true, .percent = 42}); },
       "song"},
      {"kind 5 shows its first three lines that are not blank", 12,
       [&] { return body(attachment_row(5, "t", bytes_of("\n \t\nline one\r\nline two\n\nline three\nline four"))); },
       "line one\nline two\nline three"},
      {"kind 6 inline bytes that are not UTF-8", 12,
       [&] { return body(attachment_row(6, "", bytes_of("a\xFF" "b\n"))); }, "a\uFFFDb"},
      {"kind 5 without inline data", 12, [&] { return body(attachment_row(5)); }, "\u2261"},
      {"kind 6 without inline data, with text", 12, [&] { return body(attachment_row(6, "code")); }, "code"},
      {"kind 7", 12, [&] { return body(attachment_row(7)); }, "\u25A4\uFE0E"},
      {"kind 8", 12, [&] { return body(attachment_row(8)); }, "\u25AA\uFE0E"},
      {"kind 9", 12, [&] { return body(attachment_row(9)); }, "\u25AB\uFE0E"},
      {"a stored kind past the last is a file", 12, [&] { return body(attachment_row(12)); }, "\U0001F4CE"},
      {"a row without text takes the text kept for it", 12, [&] { return body(conv.rows[0], {}, 0); },
       "kept for the row"},
      {"else its file label", 10, [&] { return body(conv.rows[1], {}, 1); },
       "\U0001F4CE notes.txt \u00B7 2\u202FkB \u2014 tap for actions"},
      {"a held file", 10, [&] { return body(file_row(0, "a.pdf", 1023, 7)); }, "\U0001F4CE a.pdf \u00B7 1023\u202FB"},
      {"in base 10, 1,536 bytes round to 2 kB", 10, [&] { return body(file_row(0, "a.pdf", 1536, 7)); },
       "\U0001F4CE a.pdf \u00B7 2\u202FkB"},
      {"in base 12 a size is its doublings of bits (12,288 bits: 13)", 12,
       [&] { return body(file_row(0, "a.pdf", 1536, 7)); }, "\U0001F4CE a.pdf \u00B7 " + testing::glyphs("11")},
      {"a file not known yet counts as held", 10, [&] { return body(file_row(0, "", 1'572'864, 9)); },
       "\U0001F4CE \u00B7 2\u202FMB"},
      {"a recording not held", 10, [&] { return body(file_row(1, "", 0, 3)); },
       "\u25B6\uFE0E recording \u00B7 0\u202FB \u2014 fetching\u2026"},
      {"a row of nothing", 12, [&] { return body(text_row(""), {}, 5); }, ""},
      {"a preview of 57 characters", 12, [&] { return row_preview_text(caches, text_row(std::string(57, 'x')), 0); },
       s56 + "\u2026"},
      {"a preview of 56 characters", 12, [&] { return row_preview_text(caches, text_row(s56), 0); }, s56},
      {"a preview counts characters", 12, [&] { return row_preview_text(caches, text_row(e57), 0); },
       e57.substr(0, 112) + "\u2026"},
      {"missed", 10, [] { return call_row_text(1, 65); }, "\u260E missed wave"},
      {"busy", 10, [] { return call_row_text(2, 65); }, "\u260E busy"},
      {"declined", 10, [] { return call_row_text(3, 65); }, "\u260E wave declined"},
      {"a call", 10, [] { return call_row_text(4, 65); }, "\u260E wave \u2014 1:05"},
      {"dropped", 10, [] { return call_row_text(5, 65); }, "\u260E wave \u2014 dropped \u2014 1:05"},
      {"rejected", 10, [] { return call_row_text(6, 65); }, "\u260E wave rejected"},
      {"59 s in decimal", 10, [] { return format_call_duration(59); }, "0:59"},
      {"negative seconds", 10, [] { return format_call_duration(-4); }, "0:00"},
      {"600 s in hexadecimal", 16, [] { return format_call_duration(600); }, "258"},
      {"5 s in dozenal", 12, [] { return format_call_duration(5); }, "\x10:\x10\x15"},
      {"65 s in dozenal", 12, [] { return format_call_duration(65); }, "\x11:\x10\x15"},
      {"30 s in dozenal", 12, [] { return format_call_duration(30); }, "\x10:\x12\x16"},
      {"60 s ago", 10, [] { return age_text(kRowNow - 60 * kRowSecond, kRowNow); }, "1m ago"},
      {"59 s ago", 10, [] { return age_text(kRowNow - 60 * kRowSecond + 1, kRowNow); }, "59s ago"},
      {"an hour ago", 10, [] { return age_text(kRowNow - 3600 * kRowSecond, kRowNow); }, "1h ago"},
      {"three days ago", 10, [] { return age_text(kRowNow - 3 * 86'400 * kRowSecond - 5, kRowNow); }, "3d ago"},
      {"a row from the future", 10, [] { return age_text(kRowNow + kRowSecond, kRowNow); }, "0s ago"},
      {"the earliest time a peer can name", 10,
       [] { return age_text(std::numeric_limits<std::int64_t>::min(), kRowNow); }, "75155d ago"},
      {"an age in base 12", 12, [] { return age_text(kRowNow - 90 * kRowSecond, kRowNow); },
       text::format_age(90 * kRowSecond) + " ago"},
      {"an image size in decimal", 10, [] { return image_size_text(640, 480); }, "640\u00D7480"},
      {"an image size in dozenal", 12, [] { return image_size_text(640, 480); }, "\x14\x15\x14\u00D7\x13\x14\x10"},
      {"a member's row", 12, [&] { return group_author_name(true, members, theirs).value_or("none"); }, "Ana"},
      {"an author not among the members", 12, [&] { return group_author_name(true, members, stranger).value_or("none"); },
       "Pending\u2026"},
      {"our own row", 12, [&] { return group_author_name(true, members, own).value_or("none"); }, "none"},
      {"not asked", 12, [&] { return group_author_name(false, members, theirs).value_or("none"); }, "none"},
      {"no author", 12, [&] { return group_author_name(true, members, text_row("x")).value_or("none"); }, "none"},
  };
  // The base is set before the closure runs. A mismatch does not stop the loop, and the case's
  // name is printed to identify it.
  for (const Case& c : cases) {
    text::set_display_base(c.base);
    EXPECT_EQ(c.got(), c.want) << c.what;
  }
}

// A line of spaces, tabs or a no-break space counts as blank and uses up none of the limit; the
// carriage return before a line feed is dropped.
TEST_F(RowContent, TextFileLinesSkipBlankLines) {
  EXPECT_EQ(text_file_lines("\n\n  \none\r\n\u00A0\ntwo\nthree\nfour", 3),
            (std::vector<std::string>{"one", "two", "three"}));
  // Blankness is judged on the trimmed line, but the line returned keeps its leading and trailing
  // spaces.
  EXPECT_EQ(text_file_lines(" a \n", 3), (std::vector<std::string>{" a "})) << "lines are kept as they are";
  EXPECT_TRUE(text_file_lines("x", 0).empty());
}

// Edits are separate rows that point at their target by its timestamp. The history takes the ones
// that refer to 100, sorts them by their own time and leaves out the target's first text.
TEST_F(RowContent, EditsOldestFirstEqualTimesInListOrder) {
  MessageRow target = text_row("first");
  target.timestamp = 100;
  const auto edit = [](std::int64_t at, std::string text, std::int64_t of, bool deleted = false) {
    MessageRow row = text_row(std::move(text));
    row.timestamp = at;
    row.ref_kind = conversation::kEditRef;
    row.ref_ts = of;
    row.deleted = deleted;
    return row;
  };
  // Refers to the right row but with another kind of reference, so the timestamp alone must not
  // make it an edit.
  MessageRow reply = edit(150, "a reply", 100);
  reply.ref_kind = 1;
  // "b" and "c" share time 500 and must keep this order, which calls for a stable sort. The
  // deleted edit, the one aimed at 99 and the reply drop out.
  const MessageRow rows[] = {target,        edit(500, "b", 100), edit(300, "a", 100), edit(500, "c", 100),
                             edit(200, "gone", 100, true), edit(250, "other row", 99), reply};
  EXPECT_EQ(edit_history(rows, target),
            (std::vector<std::pair<std::int64_t, std::string>>{{300, "a"}, {500, "b"}, {500, "c"}}));
}

// Covers a single transfer and one split into parts. With parts, the expected values count the
// parts without an active record as complete: 4 parts with one at half give (3 + 0.5) / 4 = 0.875.
TEST_F(RowContent, TransferSharesNeverDivideByZero) {
  using network::status::TransferProgress;
  // The tag ties a record to its blob; records with another tag, or with none, must not count for
  // the blob asked about.
  const auto record = [](std::uint32_t done, std::uint32_t total, std::uint8_t blob) {
    return TransferProgress{.peer = {}, .done = done, .total = total, .outbound = true, .tag = hash_of(blob)};
  };
  struct Case {
    const char* what;
    std::vector<TransferProgress> records;
    bool multi;
    std::uint32_t parts;
    TransferShare want;
  };
  // In the first case the answer is the first record's 1/4, not a mean or the later 3/4. A record
  // of 0 packets counts as share 0, so 2 parts give (1 + 0) / 2. Three finished records for 2
  // parts must stop at 1.0, and a part count of 0 must still give the one record's 0.25.
  const Case cases[] = {
      {"one part at a quarter", {record(1, 4, 1), record(3, 4, 1)}, false, 1, {true, 0.25}},
      {"one part of no packets", {record(0, 0, 1)}, false, 1, {true, 0.0}},
      {"nothing for this blob", {record(1, 2, 2), {.peer = {}, .done = 1, .total = 2}}, false, 1, {false, 0.0}},
      {"4 parts, one active at half", {record(1, 2, 1)}, true, 4, {true, 0.875}},
      {"2 parts, one of no packets", {record(0, 0, 1)}, true, 2, {true, 0.5}},
      {"more active than parts", {record(1, 1, 1), record(1, 1, 1), record(1, 1, 1)}, true, 2, {true, 1.0}},
      {"no part count", {record(1, 4, 1)}, true, 0, {true, 0.25}},
  };
  for (const Case& c : cases) {
    const TransferShare got = transfer_progress(c.records, c.multi, c.parts, hash_of(1));
    EXPECT_EQ(got.active, c.want.active) << c.what;
    // Zero divided by zero in floating point yields NaN without any error, so it is looked for by
    // name.
    EXPECT_FALSE(std::isnan(got.fraction)) << c.what;
    EXPECT_DOUBLE_EQ(got.fraction, c.want.fraction) << c.what;
  }
}

// Two sources are tried in order: the cache by blob hash, then the row's own bytes, which come
// from a peer and are used only when their dimensions and length pass the checks.
TEST_F(RowContent, MicroPreviewsFromTheCacheOrCheckedBytes) {
  types::DecodedPreviewCache previews;
  // One pixel in the cache against 3 by 2 in the row's bytes, so the two sources cannot be
  // confused.
  previews[hash_of(7)] = {.width = 1, .height = 1, .pixels = {0xFF010203u}};
  caches.previews = &previews;
  std::optional<types::PreviewPixels> decoded;
  const types::PreviewPixels* got = micro_preview_pixels(caches, attachment_row(1, "", micro(3, 2, 18), 7), decoded);
  ASSERT_NE(got, nullptr);
  // Compares addresses: the caller gets the cache's own entry and not a copy, so the pointer
  // depends on that entry staying in the cache.
  EXPECT_EQ(got, &previews[hash_of(7)]) << "the cache comes first";
  // Blob 1 is not in the cache, so the row's bytes are decoded: 3 * 2 pixels of 3 bytes are
  // exactly the 18 given.
  got = micro_preview_pixels(caches, attachment_row(1, "", micro(3, 2, 18), 1), decoded);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->width, 3u);
  EXPECT_EQ(got->pixels.size(), 6u);
  // The three 0x40 bytes of a pixel become its colour channels and the top byte is set to fully
  // opaque.
  EXPECT_EQ(got->pixels[0], 0xFF404040u);
  EXPECT_EQ(micro_preview_pixels(caches, attachment_row(1, "", micro(3, 2, 17), 1), decoded), nullptr)
      << "one byte short";
  // The length is right, 25 * 1 * 3 = 75, so the refusal comes from the dimensions: a width of 25
  // is too large for a micro preview.
  EXPECT_EQ(micro_preview_pixels(caches, attachment_row(1, "", micro(25, 1, 75), 1), decoded), nullptr);
}

}  // namespace
}  // namespace qorvat::ui
