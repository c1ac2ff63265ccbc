// Pages of rows as they travel between devices: the document a page is
// written as and read back from (field by field, dropping what does not read),
// the seal it travels under (and the older form with a 12-byte nonce), and the
// fingerprint of the sealing key.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/testing/bytes.hpp"
#include "primitives/aead.hpp"
#include "primitives/blake3.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/storage/history_page.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::storage {
namespace {

using base::testing::filled;
using conversation::MessageRow;
using qxd::QxdType;

// Key for sealing and opening in these tests; filled(0x49) stands for a different key where
// opening has to fail.
const std::array<std::uint8_t, 32> kKey = filled(0x48);

QxdType time_value(std::int64_t t) { return QxdType::e(qxd::OrvenTime::e6(t)); }
QxdType raw(base::Bytes b) { return QxdType::bytes(qxd::Kind::hR, std::move(b)); }
// The kind matters as much as the bytes: the reader takes an author given as hb but ignores the
// same 32 bytes given by raw as hR.
QxdType hb(const conversation::Id32& id) { return QxdType::bytes(qxd::Kind::hb, base::Bytes(id.begin(), id.end())); }

qxd::QxdSection section(std::string name, std::vector<std::pair<std::string, QxdType>> fields) {
  qxd::QxdSection s{std::move(name)};
  for (auto& [n, v] : fields) s.fields.push_back(qxd::QxdField{n, {std::move(v)}});
  return s;
}
// A "row" section with `time` and `text` and the fields given after them.
qxd::QxdSection row(std::int64_t time, std::string text, std::vector<std::pair<std::string, QxdType>> more = {}) {
  std::vector<std::pair<std::string, QxdType>> fields = {{"time", time_value(time)}, {"text", QxdType::x(std::move(text))}};
  for (auto& f : more) fields.push_back(std::move(f));
  return section("row", std::move(fields));
}
// The first argument is an index into the rows of the page, not a time. All numbers are 64 bits
// wide here so that a test can write values the reader has to refuse, such as kind 256 or a start
// of 2^32.
qxd::QxdSection mark(std::uint64_t at, std::uint64_t kind, std::uint64_t start, std::uint64_t len, std::string dest) {
  return section("mark", {{"row", QxdType::u(at)},
                          {"kind", QxdType::u(kind)},
                          {"start", QxdType::u(start)},
                          {"len", QxdType::u(len)},
                          {"dest", QxdType::x(std::move(dest))}});
}
// A page document: the head section (unless `head` is false), then `sections`.
base::Bytes document(std::vector<qxd::QxdSection> sections, bool head = true) {
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  // A fixed creation time keeps the clock out of the documents built here.
  builder.with_creation_time(time_value(77));
  // Pass head as false to leave the section out, or to supply a different hist_page section among
  // the others.
  if (head) builder.add_section(section("hist_page", {{"oldest", time_value(5)}, {"more", QxdType::u(1)}}));
  for (auto& s : sections) builder.add_section(std::move(s));
  auto built = builder.build();
  EXPECT_TRUE(built) << built.error();
  // A failed build is recorded by the check above and gives empty bytes, since a function that
  // returns a value cannot use ASSERT.
  return built.value_or(base::Bytes{});
}

std::vector<std::string> texts(const HistoryPage& page) {
  std::vector<std::string> out;
  for (const MessageRow& r : page.rows) out.push_back(r.content);
  return out;
}

// Every field a page carries set on one row.
MessageRow full_row() {
  MessageRow r;
  r.timestamp = 9'000;
  r.content = "see https://example.org now";
  r.is_outgoing = true;
  r.delivered = true;
  r.deleted = true;
  // A missing notified field reads as true, so false has to be written out to survive; this row
  // would come back different if the writer left it out.
  r.notified = false;
  r.star = 12;
  r.author = filled(0xA7);
  r.ref_kind = 3;
  r.ref_ts = 8'000;
  r.wave_out = 2;
  r.wave_secs = 61;
  r.wave_env = {1, 2, 3};
  r.attachment = conversation::RowAttachment{4, 640, 480, filled(0x91), std::nullopt};
  r.attach_pv = base::Bytes(40, 0x5A);
  r.file = conversation::RowFile{2, filled(0x33), 1'234, "notes.txt", filled(0x34)};
  r.marks = {conversation::RowMark{1, 4, 19, "https://example.org"}};
  // The reader derives links from the marks it keeps, so the row needs the same derived links to
  // compare equal after a round trip.
  r.links = conversation::collect_links(r.content, r.marks);
  return r;
}

TEST(HistoryPage, EveryFieldOfARowAndEachControlFormRoundTrips) {
  std::vector<MessageRow> rows;
  rows.push_back(full_row());
  // A row with empty text and a time before zero, with hardly any field set: what the page does
  // not carry has to come back as the default.
  MessageRow plain;
  plain.timestamp = -3;
  plain.notified = true;
  rows.push_back(plain);
  // One control row of each form a control value takes.
  const std::vector<conversation::ControlValue> controls = {
      {.tag = 0},
      {.tag = 1, .ts = 44},
      {.tag = 2, .sub_kind = 0, .id = {1, 2, 3}, .nonce = filled(0x0A), .dev = filled(0x0B)},
      {.tag = 2, .sub_kind = 2, .id = {9}},
      {.tag = 3, .sub_kind = 0, .nonce = filled(0x0C), .num = 5, .ctl_tag = 0xFFFF'FFFF, .set = 3},
      {.tag = 3, .sub_kind = 2, .ctl_tag = 6},
      {.tag = 4, .sub_kind = 2},
  };
  // Gives the control rows distinct times from 100 to 106. Their forms set different fields, and
  // the comparison of whole pages also shows that a field unset in one form does not come back
  // filled.
  for (std::size_t i = 0; i < controls.size(); ++i) {
    MessageRow c;
    c.timestamp = 100 + static_cast<std::int64_t>(i);
    c.control = controls[i];
    rows.push_back(c);
  }
  // The page's oldest is -7 although its smallest row time is -3: the value is carried as given
  // and not recomputed from the rows.
  const HistoryPage page{-7, true, rows};
  auto doc = history_page_document(page, 1);
  ASSERT_TRUE(doc) << doc.error();
  auto back = read_history_page(*doc);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, page);
}

// A bad optional field costs the row that field, a bad time or text costs the whole row, and
// neither makes the page fail. The cases therefore check both the number of rows and what is left
// in them.
TEST(HistoryPage, FieldsThatDoNotReadAreDroppedOneByOne) {
  struct Case {
    const char* what;
    std::vector<qxd::QxdSection> sections;
    std::function<void(const HistoryPage&)> check;
  };
  const std::vector<Case> cases = {
      {"no notified field reads as notified, 0 as not",
       {row(1, "a"), row(2, "b", {{"notified", QxdType::u(0)}}), row(3, "c", {{"notified", QxdType::u(1)}})},
       [](const HistoryPage& p) {
         ASSERT_EQ(p.rows.size(), 3u);
         EXPECT_TRUE(p.rows[0].notified);
         EXPECT_FALSE(p.rows[1].notified);
         EXPECT_TRUE(p.rows[2].notified);
       }},
      {"a preview of 1730 bytes is kept, one of 1731 dropped",
       {row(1, "a", {{"preview", raw(base::Bytes(1730, 7))}}), row(2, "b", {{"preview", raw(base::Bytes(1731, 7))}})},
       [](const HistoryPage& p) {
         ASSERT_EQ(p.rows.size(), 2u);
         EXPECT_EQ(p.rows[0].attach_pv.size(), 1730u);
         EXPECT_TRUE(p.rows[1].attach_pv.empty());
       }},
      {"a file needs a role of 1 to 3, its hash, name and size",
       {row(1, "role 0", {{"file_role", QxdType::u(0)}, {"file_hash", hb(filled(1))}, {"file_name", QxdType::x("n")},
                          {"file_size", QxdType::u(3)}}),
        row(2, "role 4", {{"file_role", QxdType::u(4)}, {"file_hash", hb(filled(1))}, {"file_name", QxdType::x("n")},
                          {"file_size", QxdType::u(3)}}),
        row(3, "no name", {{"file_role", QxdType::u(1)}, {"file_hash", hb(filled(1))}, {"file_size", QxdType::u(3)}}),
        row(4, "role 3", {{"file_role", QxdType::u(3)}, {"file_hash", hb(filled(1))}, {"file_name", QxdType::x("n")},
                          {"file_size", QxdType::u(3)}})},
       [](const HistoryPage& p) {
         // All four rows stay; an incomplete file or one with a bad role takes away the file
         // alone.
         ASSERT_EQ(p.rows.size(), 4u);
         EXPECT_FALSE(p.rows[0].file);
         EXPECT_FALSE(p.rows[1].file);
         EXPECT_FALSE(p.rows[2].file);
         ASSERT_TRUE(p.rows[3].file);
         // The role in the document is one higher than the role in memory: 1 to 3 read as 0 to 2,
         // so 0 in the document is not a valid role.
         EXPECT_EQ(p.rows[3].file->file_role, 2);
       }},
      {"a row without time, or whose text is no text, is dropped; the rest keep their order",
       {row(1, "first"), section("row", {{"text", QxdType::x("timeless")}}),
        section("row", {{"time", time_value(3)}, {"text", QxdType::u(5)}}), row(4, "second"),
        section("row", {{"time", QxdType::i(-9)}, {"text", QxdType::x("signed time")}})},
       [](const HistoryPage& p) {
         // Rows stay in document order and are not sorted by time: the last one has time -9,
         // earlier than both others. Its time is a plain signed integer, which is accepted as well
         // as a time value.
         EXPECT_EQ(texts(p), (std::vector<std::string>{"first", "second", "signed time"}));
         EXPECT_EQ(p.rows.back().timestamp, -9);
       }},
      {"a mark past the rows read or of kind 256 is dropped; a good one gives its link",
       {row(1, "go https://a.example"), section("row", {{"text", QxdType::x("dropped")}}),
        mark(0, 1, 3, 17, "https://a.example"), mark(1, 1, 0, 1, "x"), mark(0, 256, 0, 1, "x"),
        mark(0, 1, std::uint64_t{1} << 32, 1, "x")},
       [](const HistoryPage& p) {
         // The second section has no time and is dropped, so a single row is left. Mark indexes
         // count against the rows kept, which puts index 1 past the end even though the document
         // has two row sections.
         ASSERT_EQ(p.rows.size(), 1u);
         ASSERT_EQ(p.rows[0].marks.size(), 1u);
         EXPECT_EQ(p.rows[0].marks[0], (conversation::RowMark{1, 3, 17, "https://a.example"}));
         ASSERT_EQ(p.rows[0].links.size(), 1u);
         EXPECT_EQ(p.rows[0].links[0].target, "https://a.example");
       }},
      {"a reference needs a kind below 256 and a target time; a call record secs within 32 bits",
       {row(1, "a", {{"ref_kind", QxdType::u(256)}, {"ref_target", time_value(5)}}),
        row(2, "b", {{"ref_kind", QxdType::u(2)}, {"ref_target", time_value(5)}}),
        row(3, "c", {{"wave_outcome", QxdType::u(1)}, {"wave_secs", QxdType::u(std::uint64_t{1} << 32)}}),
        row(4, "d", {{"author", raw(base::Bytes(32, 1))}, {"envelope", hb(filled(2))}})},
       [](const HistoryPage& p) {
         ASSERT_EQ(p.rows.size(), 4u);
         // Without a usable reference ref_kind stays 0; the bad kind does not affect the row
         // itself.
         EXPECT_EQ(p.rows[0].ref_kind, 0);
         EXPECT_EQ(p.rows[1].ref_kind, 2);
         EXPECT_EQ(p.rows[1].ref_ts, 5);
         // The outcome goes together with its seconds: 2^32 is one more than 32 bits can hold, so
         // the outcome of 1 is dropped too.
         EXPECT_EQ(p.rows[2].wave_out, 0);
         EXPECT_FALSE(p.rows[3].author) << "an author counts only as hb";
         // Unlike the author, the envelope is accepted as hb, and its bytes are taken as they are.
         EXPECT_EQ(p.rows[3].wave_env, base::Bytes(32, 2));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto page = read_history_page(document(c.sections));
    // A page that does not read ends the whole test here, while an ASSERT inside a case's check
    // leaves just that lambda and the next case still runs.
    ASSERT_TRUE(page) << page.error();
    // The head values come from document() and have to hold in all cases, whatever was dropped
    // from the rows.
    EXPECT_EQ(page->oldest, 5);
    EXPECT_TRUE(page->more);
    c.check(*page);
  }
}

TEST(HistoryPage, APageThatIsNoPageSaysWhy) {
  auto no_head = read_history_page(document({row(1, "a")}, false));
  EXPECT_EQ(no_head.error(), "page has no hist_page section");
  // The default head is turned off so that the hist_page section given here, which has no oldest,
  // is the one that is read.
  auto no_oldest = read_history_page(document({section("hist_page", {{"more", QxdType::u(1)}})}, false));
  EXPECT_EQ(no_oldest.error(), "page missing oldest");
  auto no_document = read_history_page(base::Bytes{1, 2, 3});
  ASSERT_FALSE(no_document);
  // The prefix alone is compared, because the rest of the message comes from the document reader
  // beneath.
  EXPECT_TRUE(no_document.error().starts_with("page failed verified read: ")) << no_document.error();
}

TEST(HistoryPage, TheSealAddsFortyBytesUnderAFreshNonceAndOpensAsWrittenOrInTheOlderForm) {
  const HistoryPage page{10, false, {full_row()}};
  auto doc = history_page_document(page, 1);
  ASSERT_TRUE(doc);
  auto first = seal_page_bytes(kKey, *doc);
  auto second = seal_page_bytes(kKey, *doc);
  ASSERT_TRUE(first && second);
  // The 40 bytes are the 24-byte nonce in front and the 16-byte Poly1305 tag, so a document of
  // 1,000 bytes seals to 1,040.
  EXPECT_EQ(first->size(), doc->size() + 40);
  // Same key and same document, yet the leading 24 bytes differ: sealing twice must not reuse a
  // nonce, since reuse under one key would break the cipher's protection.
  EXPECT_NE(base::Bytes(first->begin(), first->begin() + 24), base::Bytes(second->begin(), second->begin() + 24));
  EXPECT_EQ(open_sealed_page(kKey, *first).value(), page);

  // Writes the document and seals it in one step; the result opens like one made by the two
  // separate calls.
  auto built = build_history_page(page, kKey);
  ASSERT_TRUE(built);
  EXPECT_EQ(open_sealed_page(kKey, *built).value(), page);

  // The older senders' form: a 12-byte nonce, then ChaCha20-Poly1305.
  const base::Bytes nonce(12, 0x21);
  auto legacy = primitives::aead_seal(primitives::Aead::chacha20_poly1305, kKey, nonce, *doc, {});
  ASSERT_TRUE(legacy);
  // The nonce goes in front of the ciphertext and tag. Nothing in the bytes says which form they
  // have, so the reader has to find out by trying to open them.
  base::Bytes old_form = nonce;
  old_form.insert(old_form.end(), legacy->begin(), legacy->end());
  EXPECT_EQ(open_sealed_page(kKey, old_form).value(), page);
}

TEST(HistoryPage, APageThatDoesNotOpenGivesTheOpeningText) {
  // 27 is one byte below the smallest older form, a 12-byte nonce plus a 16-byte tag with no text.
  // The limit follows that form because the newer one already needs 40 bytes.
  auto short_page = open_sealed_page(kKey, base::Bytes(27, 0));
  EXPECT_EQ(short_page.error(), "ciphertext too short: 27 bytes (need \u2265 28 for a legacy nonce + tag)");
  // A page with no rows builds and seals like others, so the failure below comes from the key.
  auto sealed = build_history_page(HistoryPage{}, kKey);
  ASSERT_TRUE(sealed);
  auto wrong_key = open_sealed_page(filled(0x49), *sealed);
  // A wrong key fails in both forms, and the single message covers both attempts.
  EXPECT_EQ(wrong_key.error(), "decrypt failed under both XChaCha and legacy ChaCha formats");
}

TEST(HistoryPage, TheKeyFingerprintIsTheFirstFourHashBytesLittleEndian) {
  const primitives::Blake3Digest d = primitives::blake3(kKey);
  // Hash bytes 01 02 03 04 would give 0x04030201. Each byte is widened to 32 unsigned bits before
  // its shift, so that a high fourth byte does not shift into the sign of an int.
  EXPECT_EQ(seal_key_fingerprint(kKey),
            std::uint32_t{d[0]} | std::uint32_t{d[1]} << 8 | std::uint32_t{d[2]} << 16 | std::uint32_t{d[3]} << 24);
  // These two keys differ in their fingerprints, but 32 bits cannot tell all keys apart.
  EXPECT_NE(seal_key_fingerprint(kKey), seal_key_fingerprint(filled(0x49)));
}

}  // namespace
}  // namespace qorvat::storage
