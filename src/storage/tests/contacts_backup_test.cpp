/*
 * Checks the sealed contacts backup from the derived name and key to the rows that come back, and
 * then the reader of "booted" ledger sections. Name and key both come from the same two secrets,
 * so the tests vary one secret at a time or swap them. The sealed document is opened by hand to
 * pin its layout before the regular reader gets the same bytes. The ledger test mixes good and
 * malformed sections and follows the cursor that carries the position from call to call.
 */
#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/storage/booted_ledger.hpp"
#include "qorvat/storage/contacts_backup.hpp"
#include "qxd/header.hpp"
#include "qxd/verified.hpp"
#include "yelb/seal.hpp"

namespace qorvat::storage {
namespace {

using qxd::Kind;
using qxd::QxdType;

using base::testing::filled;

// The two contacts cover the edges of a row: the first has a negative `added` and no pubkey, the
// second has a pubkey, an empty name and a trust level of 255.
std::vector<types::Contact> contacts() {
  types::Contact a;
  a.identity_hash = filled(1);
  a.identity_key = filled(2);
  a.identity_signature.fill(3);
  a.published_name = "Ada";
  a.added = -42;
  a.trust_level = 2;
  types::Contact b = a;
  b.identity_hash = filled(4);
  b.pubkey = filled(5);
  b.published_name = "";
  b.trust_level = 255;
  return {a, b};
}

TEST(ContactsBackup, NameAndKeyFollowBothSecrets) {
  const auto seed = filled(0x11), fleet = filled(0x22), other = filled(0x23);
  const std::string name = contacts_backup_name(seed, fleet);
  // 43 characters is what 32 bytes take in base64url without padding: 256 bits at 6 bits a
  // character, rounded up.
  EXPECT_EQ(name.size(), 43u);
  EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
  EXPECT_NE(contacts_backup_name(seed, other), name);
  // The two secrets are not interchangeable: swapping them gives another name.
  EXPECT_NE(contacts_backup_name(fleet, seed), name);
  EXPECT_FALSE(contacts_backup_key(seed, fleet) == contacts_backup_key(seed, other));
  // Name and key are different hashes of the same secrets.
  const auto key = contacts_backup_key(seed, fleet);
  // Encoding the key the way a name is written makes the two comparable. If they matched, the slot
  // name would give away the key.
  EXPECT_NE(base::base64url_encode(key.span()), name);
}

TEST(ContactsBackup, SealedDocumentOpensWithTheDerivedKeyOnly) {
  const auto key = contacts_backup_key(filled(0x11), filled(0x22));
  const auto rows = contacts_backup_rows(contacts());
  base::ManualClock clock;
  auto sealed = cloud_contacts_document(rows, key.span(), clock);
  ASSERT_TRUE(sealed.has_value()) << sealed.error().display();

  auto doc = yelb::open_with_key(*sealed, key.span());
  ASSERT_TRUE(doc.has_value());
  // Sealing adds a fixed 40 bytes to the document.
  EXPECT_EQ(sealed->size(), doc->size() + 40);
  auto header = qxd::parse_verified_header(*doc);
  ASSERT_TRUE(header.has_value()) << header.error();
  EXPECT_EQ(header->version, 9u);
  // The document carries no signer.
  EXPECT_FALSE(header->signer_pubkey);
  auto section = qxd::read_typed_section(cloud_contacts_schema(), *doc);
  ASSERT_TRUE(section.has_value());
  // Two contacts give three fields, because a leading field with a single value comes before the
  // rows.
  ASSERT_EQ(section->fields.size(), 3u);
  EXPECT_EQ(section->fields[0].values, std::vector<QxdType>{QxdType::u3(0)});
  EXPECT_EQ(section->fields[1].values.size(), 6u);  // without a pubkey
  // A missing pubkey is left out instead of being written as an empty value, so the number of
  // values tells the two forms apart.
  EXPECT_EQ(section->fields[2].values.size(), 7u);  // with one
  // Value 5 of a row is the trust level, and 255 has to come back unsigned.
  EXPECT_EQ(section->fields[2].values[5].as_u64(), 255u);

  auto back = open_contacts_backup(*sealed, key.span());
  ASSERT_TRUE(back.has_value()) << back.error().display();
  EXPECT_EQ(*back, rows);

  // One differing secret is enough to make opening fail, and the failure is reported as a
  // decryption error rather than as a bad document.
  auto wrong = open_contacts_backup(*sealed, contacts_backup_key(filled(0x11), filled(0x23)).span());
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().kind, CloudContactsError::Kind::Decryption);
  // rfind with position 0 matches at the very start or not at all, so this tests for a prefix.
  EXPECT_EQ(wrong.error().display().rfind("Decryption error: ", 0), 0u);
}

TEST(ContactsBackup, EmptyListStillMakesADocument) {
  const auto key = contacts_backup_key(filled(1), filled(2));
  auto sealed = cloud_contacts_document({}, key.span());
  ASSERT_TRUE(sealed.has_value());
  // A backup of no contacts opens as an empty list, not as an error.
  EXPECT_TRUE(open_contacts_backup(*sealed, key.span())->empty());
}

TEST(BootedLedger, PassesOverMalformedSections) {
  // A 32-byte value by default; the length can be changed to make a field that is too short.
  auto hb = [](std::uint8_t v, std::size_t n = 32) { return QxdType::bytes(Kind::hb, base::Bytes(n, v)); };
  // Makes a section with the right field names, so each row below is off in one value or in the
  // section name.
  auto booted = [&](QxdType hp, QxdType pid, QxdType at, const char* name = "booted") {
    qxd::QxdSection s(name);
    s.add_value("hp", std::move(hp));
    s.add_value("pid", std::move(pid));
    s.add_value("at", std::move(at));
    return s;
  };
  const std::vector<qxd::QxdSection> sections = {
      booted(hb(1), hb(2), QxdType::i(-9)),                                   // a negative signed time
      booted(hb(1), hb(2), QxdType::x("yesterday")),                          // text: passed over
      booted(hb(1), hb(2), QxdType::u6(1ull << 63)),                          // too large
      booted(hb(1), hb(2, 31), QxdType::u3(1)),                               // short pid
      booted(QxdType::bytes(Kind::hP, base::Bytes(32, 1)), hb(2), QxdType::u3(1)),  // not hb
      booted(hb(1), hb(2), QxdType::u3(1), "booted.old"),                     // another name
      booted(hb(3), hb(4), QxdType::e(qxd::OrvenTime::e6(77))),
      booted(hb(5), hb(6), QxdType::u6((1ull << 63) - 1)),
      booted(hb(5), hb(6), QxdType::e(qxd::OrvenTime::e5(77))),               // 32-bit time
  };
  // Each call starts at the cursor and moves it on, so it has to live outside the loop that
  // follows.
  std::size_t cursor = 0;
  std::vector<BootedRow> rows;
  while (auto row = decode_booted_ledger(sections, cursor)) rows.push_back(*row);
  // Of the nine sections the first, seventh and eighth are valid; the loop ends when a call finds
  // no further row.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (BootedRow{filled(1), filled(2), -9}));
  EXPECT_EQ(rows[1], (BootedRow{filled(3), filled(4), 77}));
  // 2^63 - 1 is the largest time that fits the signed field, while 2^63 in the third section is
  // one too many.
  EXPECT_EQ(rows[2].at, INT64_MAX);
  // The last section is malformed, yet the cursor has moved past it, so a further call has nothing
  // left to look at.
  EXPECT_EQ(cursor, sections.size());
}

}  // namespace
}  // namespace qorvat::storage
