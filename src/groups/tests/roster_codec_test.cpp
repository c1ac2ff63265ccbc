// The roster document: the current layout both ways, what it refuses and
// skips, and the parallel-column layout of older programs.

#include <gtest/gtest.h>

#include <algorithm>

#include <random>

#include "base/clock.hpp"
#include "group_documents_testing.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qxd/document.hpp"
#include "qxd/orven_time.hpp"
#include "signed_records_testing.hpp"

namespace qorvat::groups::roster_codec_cases {
namespace {

using qxd::Kind;
using qxd::QxdSection;
using qxd::QxdType;
using testing::filled;

const Id32 kGroup = filled(0x99), kFounder = filled(0xF0);

// A set with every record kind except the genesis: five parties with a member record, two bundles
// and two vouches each, then four single records, 29 in all. No two share both a key and a time,
// so inserting them in any order should give the same set.
std::vector<AnyRecord> some_records() {
  std::vector<AnyRecord> out;
  for (std::uint8_t p = 1; p <= 5; ++p) {
    out.emplace_back(testing::member(filled(p), p, 10 + p, "m"));
    out.emplace_back(testing::bundle(filled(p), p, 20 + p));
    out.emplace_back(testing::bundle(filled(p), p + 10, 20 + p));
    out.emplace_back(testing::vouch(kFounder, filled(p), 1, 30 + p));
    // A ring of vouches: p % 5 + 1 sends 1 to 2, 4 to 5 and 5 back to 1. The one by party 3 is a
    // withdrawal, so that flag goes through the codec too.
    out.emplace_back(testing::vouch(filled(p), filled(p % 5 + 1), p, 40 + p, p == 3));
  }
  out.emplace_back(testing::vouch(kFounder, kFounder, 1, 1));
  out.emplace_back(testing::leave(filled(2), 2, 50));
  out.emplace_back(testing::leave(filled(4), 4, 51));
  out.emplace_back(testing::title(filled(1), 1, 60, "Hikers"));
  return out;
}

RosterRecords inserted(const std::vector<AnyRecord>& records) {
  RosterRecords r;
  // Set before the loop because insert_vouch() turns down the founder's vouch for itself without a
  // genesis, and after a shuffle that vouch may come first.
  r.genesis = testing::genesis(kGroup, kFounder, 1, 0, "first");
  for (const AnyRecord& a : records) {
    std::visit([&](const auto& rec) {
      using R = std::decay_t<decltype(rec)>;
      // The visitor is compiled once for each record type, and exactly one of these five branches
      // survives in each. A new kind in AnyRecord would be dropped here without an error until it
      // gets a branch.
      if constexpr (std::is_same_v<R, MemberRecord>) r.insert_member(rec);
      if constexpr (std::is_same_v<R, LeaveRecord>) r.insert_leave(rec);
      if constexpr (std::is_same_v<R, BundleRecord>) r.insert_bundle(rec);
      if constexpr (std::is_same_v<R, VouchRecord>) r.insert_vouch(rec);
      if constexpr (std::is_same_v<R, TitleRecord>) r.offer_title(rec);
    }, a);
  }
  return r;
}

TEST(RosterCodec, EqualSetsGiveEqualSectionsWhateverTheOrder) {
  std::vector<AnyRecord> records = some_records();
  const RosterRecords first = inserted(records);
  base::ManualClock clock;
  const base::Bytes a = encode_molecule_roster(kGroup, first, clock).value();
  // A fixed seed, so the shuffled order is the same on every run with a given standard library.
  std::mt19937 rng(7);
  std::shuffle(records.begin(), records.end(), rng);
  const RosterRecords second = inserted(records);
  // Moving the clock gives the second document another header. That is why the raw bytes must
  // differ below while the parsed sections must be equal.
  clock.advance(std::chrono::seconds(5));
  const base::Bytes b = encode_molecule_roster(kGroup, second, clock).value();
  EXPECT_NE(a, b);  // the headers differ
  EXPECT_EQ(qxd::parse_qxd_document(a).value(), qxd::parse_qxd_document(b).value());

  const MoleculeRoster back = decode_molecule_roster(a).value();
  EXPECT_EQ(back.molecule_id, kGroup);
  EXPECT_EQ(back.records, first);
  EXPECT_EQ(back.records.genesis->molecule_id, kGroup);

  // The vouch sections run by voucher, then subject, then time.
  std::vector<std::tuple<Id32, Id32, std::int64_t>> order;
  // Tuples compare element by element, which is exactly voucher, subject, time. Fields are read by
  // position, so this relies on the writer putting those three first.
  for (const QxdSection& s : roster_sections(kGroup, first)) {
    if (s.name != "vouch") continue;
    order.emplace_back(*s.fields[0].values[0].as_bytes32(), *s.fields[1].values[0].as_bytes32(),
                       s.fields[2].values[0].get_if<qxd::OrvenTime>()->as_e6());
  }
  EXPECT_TRUE(std::ranges::is_sorted(order));
  // The founder's five vouches, the five of the ring and the founder's own make 11. The count is
  // needed because an empty list would also pass as sorted.
  EXPECT_EQ(order.size(), 11u);
}

// A roster document of the given sections, each built by the caller.
base::Bytes document(std::vector<QxdSection> sections) {
  base::ManualClock clock;
  qxd::QxdBuilder builder(clock);
  // The sections are moved out of this function's own copy, so a caller that passes an lvalue, as
  // the case table does, keeps its sections.
  for (QxdSection& s : sections) builder.add_section(std::move(s));
  return builder.build().value();
}

// Takes a ready-made value, not a number, so that a case can give the version the wrong type;
// nullopt leaves the field out.
QxdSection head(std::optional<QxdType> version) {
  QxdSection s("molecule_roster");
  if (version) s.add_value("version", *version);
  s.add_value("molecule_id", testing::hb_value(kGroup));
  return s;
}

// The sections of one record, with one field left out or replaced.
QxdSection section_of(const RosterRecords& r, std::string_view name, std::string_view drop = {},
                      std::optional<QxdType> replace = {}) {
  // Returns the first section with this name. A replacement goes to the end of the fields, so the
  // decoder has to find fields by name and not by position. Without a name in drop, replace has no
  // effect.
  for (QxdSection s : roster_sections(kGroup, r)) {
    if (s.name != name) continue;
    if (!drop.empty()) {
      std::erase_if(s.fields, [&](const qxd::QxdField& f) { return f.name == drop; });
      if (replace) s.add_value(drop, *replace);
    }
    return s;
  }
  // Marks the test as failed without stopping it; the empty section returned below just lets the
  // caller finish.
  ADD_FAILURE() << name;
  return QxdSection(std::string(name));
}

TEST(RosterCodec, RefusalsAndSkippedSections) {
  const RosterRecords r = inserted(some_records());
  struct Case {
    const char* what;
    std::vector<QxdSection> sections;
    std::string error;  // empty: decodes
  };
  // A version of the wrong type reads as None, the same as a missing one. A genesis may be absent,
  // but one that is present and incomplete fails the whole document, unlike the other record
  // kinds, whose incomplete sections are skipped.
  const Case cases[] = {
      {"version 2", {head(QxdType::u(2))}, "roster: codec version Some(2) refused (this build reads 3)"},
      {"no version", {head(std::nullopt)}, "roster: codec version None refused (this build reads 3)"},
      {"version as text", {head(QxdType::x("3"))}, "roster: codec version None refused (this build reads 3)"},
      {"no head", {section_of(r, "genesis")}, "roster: no molecule_roster section"},
      {"genesis without its stamp", {head(QxdType::u(3)), section_of(r, "genesis", "osc")}, "genesis without its stamp"},
      {"genesis without its signer", {head(QxdType::u(3)), section_of(r, "genesis", "signer")},
       "genesis without its founder, signature or signer"},
      {"no genesis", {head(QxdType::u(3))}, ""},
  };
  for (const Case& c : cases) {
    auto decoded = decode_molecule_roster(document(c.sections));
    if (c.error.empty()) {
      ASSERT_TRUE(decoded) << c.what << ": " << decoded.error();
      EXPECT_FALSE(decoded->records.genesis) << c.what;
    } else {
      EXPECT_EQ(decoded.error(), c.error) << c.what;
    }
  }
  // rfind() with position 0 matches only at the start, so this tests the prefix and leaves the
  // reader's own wording after it open.
  EXPECT_EQ(decode_molecule_roster(base::Bytes{1, 2, 3}).error().rfind("roster failed verified read: ", 0), 0u);
}

TEST(RosterCodec, IncompleteRecordSectionsAreSkipped) {
  const RosterRecords r = inserted(some_records());
  RosterRecords older;
  // A record set holds one title, so the second title section has to come from another set. Its
  // time of 61 beats the 60 of "Hikers", so a decoder that merged titles would end up with this
  // one.
  older.offer_title(testing::title(filled(2), 2, 61, "newer, but second"));
  // Missing and empty are different things here: a section without its avatar or signature is
  // dropped, while a key field that is there with no bytes in it still makes a complete record.
  std::vector<QxdSection> sections{head(QxdType::u(3)),
                                   section_of(r, "member", "avatar"),
                                   section_of(r, "bundle", "set", QxdType::u(256)),
                                   section_of(r, "bundle", "x", QxdType::bytes(Kind::hR, {})),
                                   section_of(r, "title"),
                                   section_of(older, "title"),
                                   section_of(r, "leave", "sig")};
  const MoleculeRoster back = decode_molecule_roster(document(std::move(sections))).value();
  EXPECT_TRUE(back.records.members.empty());
  ASSERT_EQ(back.records.bundles.size(), 1u);  // the set of 256 is skipped, the empty x is not
  EXPECT_TRUE(back.records.bundles.begin()->second.b_x.empty());
  EXPECT_EQ(back.records.title->t_title, "Hikers");  // only the first title section is read
  EXPECT_TRUE(back.records.leaves.empty());
}

// A roster as the older typed writer stored it: parallel columns.
TEST(RosterCodec, ParallelColumnsOfOlderPrograms) {
  const RosterRecords r = inserted(some_records());
  auto hb = [](base::ByteView b) { return QxdType::bytes(Kind::hb, base::Bytes(b.begin(), b.end())); };
  // Builds a version 2 document with everything in a single section. The flags leave out the
  // founder or its signature, to tell a roster that has no genesis from one whose genesis is
  // incomplete.
  auto legacy = [&](bool founder, bool founder_sig) {
    QxdSection s("molecule_roster");
    s.add_value("version", QxdType::u(2)).add_value("molecule_id", hb(kGroup));
    if (founder) s.add_value("gen_founder", hb(kFounder)).add_value("gen_osc", QxdType::i(-4));
    if (founder_sig) s.add_value("gen_sig", hb(r.genesis->gen_sig));
    // Three parties, two names: two member records.
    for (std::uint8_t p = 1; p <= 3; ++p) {
      const MemberRecord& m = r.members.at(filled(p));
      // Adding to the same name on every pass builds a column, and the values at one position
      // across the columns form one record.
      s.add_value("m_party", hb(m.m_party)).add_value("m_proof", hb(m.m_proof)).add_value("m_avatar", hb(m.m_avatar));
      s.add_value("m_sponsor", hb(m.m_sponsor)).add_value("m_signer", hb(m.m_signer));
      s.add_value("m_osc", QxdType::e(qxd::OrvenTime::e6(m.m_osc))).add_value("m_sig", hb(m.m_sig));
      // Party 3 gets no name, so that column has two values where the others have three. The
      // shortest column sets the number of records, and party 3 is left out.
      if (p < 3) s.add_value("m_name", QxdType::x(m.m_name));
    }
    const LeaveRecord& l = r.leaves.at(filled(2));
    s.add_value("l_party", hb(l.l_party)).add_value("l_signer", hb(l.l_signer));
    // This time is stored as a plain integer and the members' as a time value; the comparisons
    // below show that both forms are read back to the same ticks.
    s.add_value("l_osc", QxdType::i(l.l_osc)).add_value("l_sig", hb(l.l_sig));
    return document({s});
  };
  const MoleculeRoster full = decode_legacy_roster(legacy(true, true)).value();
  EXPECT_EQ(full.molecule_id, kGroup);
  ASSERT_TRUE(full.records.genesis);
  EXPECT_EQ(full.records.genesis->gen_osc, -4);
  EXPECT_EQ(full.records.genesis->gen_signer, Id32{});  // none stored: zeros
  EXPECT_EQ(full.records.members.size(), 2u);
  EXPECT_EQ(full.records.members.at(filled(2)), r.members.at(filled(2)));
  EXPECT_EQ(full.records.leaves.at(filled(2)), r.leaves.at(filled(2)));

  // With neither founder nor signature the roster still decodes, just without a genesis; a founder
  // alone, as in the next check, is an error.
  const MoleculeRoster no_founder = decode_legacy_roster(legacy(false, false)).value();
  EXPECT_FALSE(no_founder.records.genesis);
  EXPECT_EQ(decode_legacy_roster(legacy(true, false)).error(), "genesis without a signature");
  // The loader's order: the current reader refuses it, the older one reads it.
  EXPECT_FALSE(decode_molecule_roster(legacy(true, true)));
  // The combined reader accepts the version 2 document that the current one has just refused, and
  // gives the same records as calling the older reader directly.
  EXPECT_EQ(decode_any_roster(legacy(true, true)).value().records, full.records);

  // The id is required even in a roster that has no records at all.
  QxdSection no_id("molecule_roster");
  no_id.add_value("version", QxdType::u(2));
  EXPECT_EQ(decode_legacy_roster(document({no_id})).error(), "molecule_id: Field 'molecule_id' not set");
}

}  // namespace
}  // namespace qorvat::groups::roster_codec_cases
