/*
 * Checks the drafts document and its storage in a vault. The document tests either encode drafts
 * and read them back, or assemble sections by hand to reach input for the reader's rules, such as
 * links that do not fit or references of the wrong type. The store tests run over an in-memory
 * store that outlives each vault handle, so reopening stands for a restart.
 */
#include "qorvat/conversation/drafts.hpp"

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qxd/builder.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::conversation {
namespace {

using base::testing::filled;
using qxd::Kind;
using qxd::QxdType;

Draft sample_draft(std::uint8_t token, std::string text) {
  Draft d;
  d.token = filled(token);
  d.text = std::move(text);
  return d;
}

// A drafts document written section by section, for the reader's rules.
base::Bytes document(std::vector<qxd::QxdSection> sections) {
  qxd::QxdBuilder builder;
  for (auto& s : sections) builder.add_section(std::move(s));
  return builder.build().value();
}

// Puts conv at index 0 and text at index 1; a test below replaces fields[0] to damage the
// conversation id, so this order matters.
qxd::QxdSection draft_section(std::uint8_t token, std::string text) {
  qxd::QxdSection s("draft");
  s.fields.push_back({"conv", {QxdType::bytes(Kind::hb, base::Bytes(32, token))}});
  s.fields.push_back({"text", {QxdType::x(std::move(text))}});
  return s;
}

// Start and end come in as ready values, so a test can pass signed, boolean or narrow numbers as
// positions.
qxd::QxdSection link_section(std::uint8_t token, QxdType start, QxdType end, std::string dest = "https://a.example") {
  qxd::QxdSection s("draft_link");
  s.fields.push_back({"conv", {QxdType::bytes(Kind::hb, base::Bytes(32, token))}});
  s.fields.push_back({"start", {std::move(start)}});
  s.fields.push_back({"end", {std::move(end)}});
  s.fields.push_back({"dest", {QxdType::x(std::move(dest))}});
  return s;
}

TEST(DraftsDocument, RoundTripsTextLinksAndReferences) {
  Draft a = sample_draft(1, "see h\u00e9re");
  a.reply_to = 77;
  // A large reference that still lies below 2^63, the first unsigned value the reader refuses.
  a.react_to = std::uint64_t{1} << 62;
  // The text is eight characters in nine bytes, so the second link, 4 to 8, ends exactly at the
  // end of the text.
  a.links = {{"https://x.example/1", 0, 3}, {"https://x.example/2", 4, 8}};
  Draft b = sample_draft(2, "");
  b.edit_of = 5;  // a reference alone is a draft
  auto doc = encode_drafts_document({a, b}, base::system_clock());
  ASSERT_TRUE(doc) << doc.error();
  auto back = decode_drafts_document(*doc);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, (std::vector<Draft>{a, b}));
}

TEST(DraftsDocument, ADamagedRecordIsAVerifiedReadError) {
  auto doc = encode_drafts_document({sample_draft(1, "hello")}, base::system_clock()).value();
  // Flips one bit near the end; the whole read must fail instead of returning a changed draft.
  doc[doc.size() - 3] ^= 0x01;
  auto back = decode_drafts_document(doc);
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error().kind, yelb::YelbError::Kind::Parse);
  EXPECT_TRUE(back.error().text.starts_with("drafts failed verified read: ")) << back.error().text;
}

TEST(DraftsDocument, LinksMustFitTheirDraftInCharacters) {
  // Three two-byte characters: positions count characters, not bytes.
  struct Case {
    QxdType start, end;
    bool kept;
  };
  const Case cases[] = {
      {QxdType::u(0), QxdType::u(3), true},      // ends at the character count
      {QxdType::u(1), QxdType::u(4), false},     // one past it
      {QxdType::u(2), QxdType::u(2), false},     // empty
      {QxdType::u3(1), QxdType::u5(2), true},    // any unsigned width
      {QxdType::u0(false), QxdType::u0(true), true},  // a boolean counts
      {QxdType::i(0), QxdType::u(2), false},     // a signed start is not a position
  };
  for (const Case& c : cases) {
    // The text has three characters in six bytes. A link from 1 to 4 would fit the bytes but not
    // the characters, so that case shows which of the two is counted.
    auto doc = document({draft_section(1, "\u00e9\u00e9\u00e9"), link_section(1, c.start, c.end)});
    auto back = decode_drafts_document(doc);
    ASSERT_TRUE(back);
    // A link that does not fit is dropped alone; its draft stays.
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ(back->front().links.size(), c.kept ? 1u : 0u) << c.start.debug_string(false) << " "
                                                             << c.end.debug_string(false);
  }
}

TEST(DraftsDocument, SectionsWithoutTheirFieldsAndOrphanLinksAreDropped) {
  qxd::QxdSection no_text("draft");
  no_text.fields.push_back({"conv", {QxdType::bytes(Kind::hb, base::Bytes(32, 3))}});
  qxd::QxdSection short_conv = draft_section(4, "x");
  // One byte short of a 32-byte id, so the section is dropped although it has a text.
  short_conv.fields[0] = {"conv", {QxdType::bytes(Kind::hb, base::Bytes(31, 4))}};
  // Four draft sections go in and two come out: one has no text, one has a short id, and the two
  // of token 1 are both kept without being merged. The link for token 9 finds no draft.
  auto doc = document({no_text, short_conv, draft_section(1, "abc"), draft_section(1, "again"),
                       link_section(9, QxdType::u(0), QxdType::u(1)), link_section(1, QxdType::u(0), QxdType::u(2))});
  auto back = decode_drafts_document(doc);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);  // both sections of token 1; the link goes to the first
  EXPECT_EQ((*back)[0].text, "abc");
  EXPECT_EQ((*back)[0].links.size(), 1u);
  EXPECT_TRUE((*back)[1].links.empty());
}

TEST(DraftsDocument, ReferencesTakeTimesSignedAndSmallUnsignedValues) {
  struct Case {
    QxdType value;
    std::optional<std::uint64_t> read;
  };
  // Times and signed values are kept by their 64-bit pattern, so -2 reads as 2^64 - 2. Plain
  // unsigned values are taken up to 2^63 - 1; at 2^63 the reference is left unset, as it is for
  // text.
  const Case cases[] = {
      {QxdType::e(qxd::OrvenTime::e6(-2)), static_cast<std::uint64_t>(-2)},
      {QxdType::i5(-1), static_cast<std::uint64_t>(-1)},
      {QxdType::u((std::uint64_t{1} << 63) - 1), (std::uint64_t{1} << 63) - 1},
      {QxdType::u(std::uint64_t{1} << 63), std::nullopt},
      {QxdType::x("12"), std::nullopt},
  };
  for (const Case& c : cases) {
    auto section = draft_section(1, "t");
    section.fields.push_back({"reply_to", {c.value}});
    auto back = decode_drafts_document(document({section}));
    // A reference of the wrong type costs the draft just that reference; the draft itself is still
    // read.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at(0).reply_to, c.read) << c.value.debug_string(false);
  }
}

// Gives each test a vault over a memory store. The store belongs to the fixture and the handle can
// be replaced, so calling open again keeps what was written and starts with a new vault, with
// faults planned if the test asks for them. The log is cleared before and after, so a test can
// count its own lines.
class DraftsStore : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    open();
  }
  void TearDown() override {
    // Lets go of the vault before the sandbox is torn down.
    h = {};
    logging::clear_log();
    SandboxTest::TearDown();
  }
  void open(std::vector<yelb::Fault> faults = {}) {
    // Drops the old handle first, so the new vault is not opened while the fixture still holds the
    // previous one.
    h = {};
    yelb::DeviceVaultOptions options;
    options.device_id = filled(0xD1);
    h = yelb::open_memory_vault(store, options);
    for (auto& f : faults) h.service->plan(f);
    // Runs after the faults are planned and must still succeed, so a planned put fault is left for
    // the test's own write.
    ASSERT_TRUE(h.vault->set_identity(filled(5)));
  }

  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle h;
};

TEST_F(DraftsStore, NoEntryLoadsAnEmptyListAndAnEmptyListDeletesTheEntry) {
  auto none = load_drafts(*h.vault);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  ASSERT_TRUE(store_drafts(*h.vault, {sample_draft(1, "kept")}));
  // Taken while the entry exists, as the mark to compare with: storing an empty list must make the
  // store smaller, not leave an empty entry behind.
  const std::size_t with_entry = store->size();
  open();  // the next start reads what was written
  auto back = load_drafts(*h.vault);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, std::vector<Draft>{sample_draft(1, "kept")});
  ASSERT_TRUE(store_drafts(*h.vault, {}));
  EXPECT_LT(store->size(), with_entry);
  EXPECT_TRUE(load_drafts(*h.vault)->empty());
}

TEST_F(DraftsStore, AFailedWriteIsLoggedWithTheDraftsKeptInMemory) {
  open({yelb::Fault{.on = yelb::RequestKind::put, .text = "disk full"}});
  auto done = store_drafts(*h.vault, {sample_draft(1, "a"), sample_draft(2, "b")});
  ASSERT_FALSE(done);
  // Flushed first, so that the line is there to be read.
  logging::flush_log();
  const auto texts = logging::read_log_texts();
  // One failed write gives one line for the whole list, with the number of drafts in it.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0].starts_with("STORAGE: drafts write failed (2 draft(s) stay in RAM, the next edge retries): "))
      << texts[0];
}

}  // namespace
}  // namespace qorvat::conversation
