// Groups, their local state and the bond offers read back from a seeded vault.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../../../../storage/tests/conversation_table_testing.hpp"
#include "base/encoding.hpp"
#include "group_documents_testing.hpp"
#include "base/testing/bytes.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/groups/bond_offers.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/groups/molecule_local.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/contexts.hpp"
#include "yelb/named_lists.hpp"
#include "yelb/testing/memory_vault_test.hpp"

namespace qorvat::groups {
namespace {

using base::testing::filled;
using qxd::Kind;
using qxd::QxdType;

using testing::hb_value;

// Tests seed the vault with documents under the same keys the loaders read, then compare the
// loaded values and the log lines. The clock is handed to the document builders and to the saving
// calls.
struct GroupStoreTest : yelb::testing::MemoryVaultTest<0x4D> {
  base::ManualClock clock;

  base::Bytes built(qxd::QxdSection section) { return testing::one_section_document(std::move(section), clock); }
  base::Bytes roster_naming(const types::Id32& named) { return testing::roster_document(named, clock); }
  void put(std::string_view name, std::span<const std::uint8_t, 32> id, base::ByteView bytes) {
    ASSERT_TRUE(h.vault->put(yelb::record_entry_key(name, id), bytes));
  }
  // The participants are kept as given, in any order and with repeats, so a test can make them
  // disagree with the roster.
  void store_chains(const types::Id32& group, std::vector<types::Id32> participants) {
    put("chains", group, types::encode_friendship_chains(testing::group_chains(group, std::move(participants))).value());
  }
  std::vector<std::string> log_lines() { return logging::read_log_texts(); }
  bool logged(const std::string& line) {
    auto lines = log_lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Four bytes make the eight hex digits by which the log lines name a group.
  std::string id8(const types::Id32& id) { return base::to_hex(base::ByteView(id).first(4)); }
  // A roster of the older column layout naming `group`, with the founder's member columns.
  base::Bytes older_layout_roster(const types::Id32& group, const types::Id32& founder) {
    // The older layout has one column for each member field, and the values at the same position
    // in all columns make up one member. One value in each column therefore describes a single
    // member.
    qxd::QxdSection s("molecule_roster");
    s.add_value("molecule_id", hb_value(group));
    s.add_value("m_party", hb_value(founder)).add_value("m_proof", hb_value(founder)).add_value("m_avatar", hb_value(founder));
    s.add_value("m_sponsor", hb_value(founder)).add_value("m_signer", hb_value(founder));
    s.add_value("m_name", QxdType::x("f")).add_value("m_osc", QxdType::i(3));
    s.add_value("m_sig", QxdType::bytes(Kind::hb, base::Bytes(64, 1)));
    return built(std::move(s));
  }
  // A roster whose founder stands alone.
  base::Bytes founded_roster(const types::Id32& group, const types::Id32& founder) {
    // Genesis, member record and a vouch by the founder for itself are all put in, so that the
    // founder is listed among the participants when the group is loaded.
    RosterRecords r;
    r.genesis = GenesisRecord{group, founder, 1, true, "", {}, {}};
    r.insert_member(MemberRecord{.m_party = founder, .m_osc = 1});
    r.insert_vouch(VouchRecord{founder, founder, 1, false, {}, {}});
    return encode_molecule_roster(group, r, clock).value();
  }
};

// Five ids are listed and two groups load. The others fail in different ways: no roster stored, a
// roster that names another group, and bytes that do not decode. Each is skipped without stopping
// those after it, and the result keeps the order of the list, b before a.
TEST_F(GroupStoreTest, GroupsLoadInListOrderWithChainsStateAndRows) {
  const types::Id32 a = filled(0xA1), b = filled(0xB2), missing = filled(0xC3), other = filled(0xD4),
                    broken = filled(0xE5);
  ASSERT_TRUE(yelb::save_molecule_list(*h.vault, {b, missing, a, other, broken}, clock));
  put("molecule", a, founded_roster(a, filled(0x11)));
  put("molecule", b, roster_naming(b));
  put("molecule", other, roster_naming(filled(0x01)));
  put("molecule", broken, base::Bytes{1, 2, 3});
  // These participants differ from the roster on purpose: 0x22 is not a member there, so it would
  // show up below if the conversation took its participants from the chains.
  store_chains(a, {filled(0x22), filled(0x11), filled(0x22)});
  conversation::Conversation state;
  state.unread = 3;
  put(storage::entry_names::conv_state, a, storage::encode_conv_state(state));
  // The later row is seeded first, so the order checked below cannot come from the order of
  // writing.
  storage::testing::seed_table(h.vault, a,
                               {{storage::testing::row_key16(20), storage::testing::message_record("later", 20)},
                                {storage::testing::row_key16(10), storage::testing::message_record("first", 10)}});

  const auto groups = load_molecules(h.vault, clock);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].roster.molecule_id, b);
  // A group whose chains are absent still loads, with its chains empty and a line in the log. Its
  // conversation counts as hydrated because having no rows is a valid result of reading them.
  EXPECT_FALSE(groups[0].chains);
  EXPECT_TRUE(groups[0].conversation.participants.empty());
  EXPECT_TRUE(groups[0].conversation.hydrated);

  const LoadedMolecule& g = groups[1];
  EXPECT_EQ(g.roster.molecule_id, a);
  EXPECT_EQ(g.roster.records.members.size(), 1u);
  ASSERT_TRUE(g.chains);
  // The conversation carries the group id itself as its token, and the flag beside it says that it
  // is keyed that way.
  EXPECT_EQ(g.conversation.token, a);
  EXPECT_TRUE(g.conversation.keyed_by_token);
  // The members standing in the roster, not the chains' participants.
  EXPECT_EQ(g.conversation.participants, (std::vector<types::Id32>{filled(0x11)}));
  EXPECT_EQ(g.conversation.unread, 3u);
  ASSERT_EQ(g.conversation.rows.size(), 2u);
  EXPECT_EQ(g.conversation.rows[0].content, "first");
  EXPECT_EQ(g.conversation.rows[1].content, "later");

  EXPECT_TRUE(logged("MOLECULE: " + id8(missing) + " indexed but roster missing \u2014 skipped"));
  EXPECT_TRUE(logged("MOLECULE: roster load failed for " + id8(other) +
                     ": Parse: roster id mismatch at its own address"));
  // These two lines are matched by their beginning, since what follows is the decoder's own text
  // or the rest of an id.
  bool broken_line = false, chains_line = false;
  for (const auto& l : log_lines()) {
    broken_line |= l.starts_with("MOLECULE: roster load failed for " + id8(broken) + ": Parse: ");
    chains_line |= l.starts_with("MOLECULE: chains load failed for " + id8(b) + ": Parse: No chains found for friendship ");
  }
  EXPECT_TRUE(broken_line);
  EXPECT_TRUE(chains_line);
}

// The load turns the older layout into records, writes the result back under the same key and logs
// it once. The caller gets the converted roster from that same load and need not load again.
TEST_F(GroupStoreTest, AnOlderColumnRosterIsRewrittenInRecordSections) {
  const types::Id32 g = filled(0xA7), founder = filled(0x11);
  ASSERT_TRUE(yelb::save_molecule_list(*h.vault, {g}, clock));
  put("molecule", g, older_layout_roster(g, founder));

  const auto groups = load_molecules(h.vault, clock);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].roster.records.members.at(founder).m_name, "f");
  EXPECT_TRUE(logged("MIGRATION: parallel-column roster for " + id8(g) + " rewritten as record sections"));
  // The stored bytes are read back with the decoder for record sections, and the records must
  // equal those the load returned, so nothing is lost between memory and vault.
  const auto stored = h.vault->get(yelb::record_entry_key("molecule", g)).value().value();
  EXPECT_EQ(decode_molecule_roster(stored).value().records, groups[0].roster.records);

  // The next load reads the rewritten roster: one migration line over both.
  const auto again = load_molecules(h.vault, clock);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].roster.records, groups[0].roster.records);
  const auto lines = log_lines();
  // The lines of both loads are counted together; a second conversion would make this 2.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("MIGRATION:"); }),
            1);
}

// The id inside the roster is compared with the id it is stored under before anything is written.
// In the other order, a roster belonging to 0xA9 would be rewritten under 0xA8 although the load
// then refuses it.
TEST_F(GroupStoreTest, AnOlderColumnRosterUnderAnotherGroupsIdIsSkippedAndLeftAsItWas) {
  const types::Id32 g = filled(0xA8), named = filled(0xA9), founder = filled(0x11);
  const base::Bytes older = older_layout_roster(named, founder);
  ASSERT_TRUE(yelb::save_molecule_list(*h.vault, {g}, clock));
  put("molecule", g, older);

  EXPECT_TRUE(load_molecules(h.vault, clock).empty());
  EXPECT_TRUE(logged("MOLECULE: roster load failed for " + id8(g) + ": Parse: roster id mismatch at its own address"));
  // The whole stored document is compared, so even a rewrite with the same meaning would be
  // noticed.
  EXPECT_EQ(h.vault->get(yelb::record_entry_key("molecule", g)).value().value(), older);
}

// Damage costs no more than the level it is at. With no list there are no groups and no log line,
// a list that does not decode costs the groups and logs one line, and a broken row table costs the
// rows of its one group.
TEST_F(GroupStoreTest, AnUnreadableListOrRowsCostOnlyWhatTheyHold) {
  EXPECT_TRUE(load_molecules(h.vault, clock).empty());
  EXPECT_TRUE(log_lines().empty());

  // The list belongs to the vault and not to one group, so its key is made from the vault seed.
  put("molecules", h.vault->vault_seed()->span(), base::Bytes{1, 2});
  EXPECT_TRUE(load_molecules(h.vault, clock).empty());
  ASSERT_EQ(log_lines().size(), 1u);
  EXPECT_TRUE(log_lines()[0].starts_with("MOLECULE: index load failed: Parse: group list failed verified read: "));

  const types::Id32 a = filled(0xA1);
  ASSERT_TRUE(yelb::save_molecule_list(*h.vault, {a}, clock));
  put("molecule", a, roster_naming(a));
  storage::testing::seed_table(h.vault, a, {{storage::testing::row_key16(1), storage::testing::message_record("x", 1)}});
  // The seeding comes first and this one byte then replaces the table's catalogue, so the load
  // meets a table that exists but cannot be read.
  ASSERT_TRUE(h.vault->put(pelkoro::catalog_key(a), base::Bytes{7}));
  const auto groups = load_molecules(h.vault, clock);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_TRUE(groups[0].conversation.rows.empty());
  // Rows are empty here as they are for a group without any, and this flag is what tells the two
  // apart: false means that the rows could not be read.
  EXPECT_FALSE(groups[0].conversation.hydrated);
  bool rows_line = false;
  for (const auto& l : log_lines()) rows_line |= l.starts_with("MOLECULE: message load failed for " + id8(a) + ": Vault: corrupt: ");
  EXPECT_TRUE(rows_line);
}

// The phase is stored one higher than its value, so 1 reads as 0 and 4 as 3. A stored 0 or 9 falls
// outside that range and reads as phase 1, as does a missing field. A missing muted field reads as
// false.
TEST_F(GroupStoreTest, LocalStateReadsItsFieldsWithTheirFallbacks) {
  const types::Id32 g = filled(0x61);
  struct Case {
    const char* name;
    std::function<void(qxd::QxdSection&)> fill;
    MoleculeLocal expected;
  };
  const std::vector<Case> cases = {
      {"phase 0 stored as 1", [](auto& s) { s.add_value("phase", QxdType::u3(1)); }, {{}, false, 0}},
      {"phase 3 stored as 4, muted 2",
       [](auto& s) {
         s.add_value("muted", QxdType::u3(2));
         s.add_value("phase", QxdType::u3(4));
       },
       {{}, true, 3}},
      {"stored phase 0", [](auto& s) { s.add_value("phase", QxdType::u3(0)); }, {{}, false, 1}},
      {"stored phase 9", [](auto& s) { s.add_value("phase", QxdType::u3(9)); }, {{}, false, 1}},
      {"three parties, two times; a short party shifts the pairing",
       [](auto& s) {
         // The 31-byte party is dropped before parties and times are paired by position. That
         // leaves 1, 3, 4 against 100, 200, so 3 takes the second time, and 4 has none left and is
         // dropped as well.
         s.add_value("offered_party", hb_value(filled(1)));
         s.add_value("offered_party", QxdType::bytes(Kind::hb, base::Bytes(31, 2)));
         s.add_value("offered_party", hb_value(filled(3)));
         s.add_value("offered_party", hb_value(filled(4)));
         s.add_value("offered_osc", QxdType::e(qxd::OrvenTime::e6(100)));
         // A time may also be stored as a plain integer; both forms give the same kind of value.
         s.add_value("offered_osc", QxdType::u4(200));
       },
       {{{filled(1), 100}, {filled(3), 200}}, false, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qxd::QxdSection s("molecule_local");
    c.fill(s);
    // Each case overwrites the entry of the one before, so no field carries over between them.
    put("molecule-local", g, built(std::move(s)));
    auto local = load_molecule_local(g, *h.vault);
    ASSERT_TRUE(local) << yelb::yelb_error_fmt(local.error());
    EXPECT_EQ(*local, c.expected);
  }
  // A group with no stored state gets the defaults and no error, while an entry that does not
  // decode is an error, so the caller can tell the two apart.
  EXPECT_EQ(load_molecule_local(filled(0x62), *h.vault).value(), MoleculeLocal{});
  put("molecule-local", g, base::Bytes{'[', ']'});
  auto bad = load_molecule_local(g, *h.vault);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().text.starts_with("group local failed verified read: ")) << bad.error().text;
}

// Six list entries give two offers. The good one is listed twice and loads twice, so the loader
// does not remove repeats; keeping the list free of them is left to whoever writes it.
TEST_F(GroupStoreTest, BondOffersLoadInListOrderAndSkipWhatFails) {
  const types::Id32 good = filled(0x71), absent = filled(0x72), foreign = filled(0x73), bare = filled(0x74),
                    unsponsored = filled(0x75);
  auto offer_doc = [&](const types::Id32& group, std::function<void(qxd::QxdSection&)> more) {
    qxd::QxdSection s("bond_offer");
    more(s);
    put("bond-offer", group, built(std::move(s)));
  };
  // The snapshot is a whole roster document held as one value, with a group id of its own, which
  // can therefore disagree with the key the offer is stored under.
  auto snapshot = [&](const types::Id32& named) { return QxdType::bytes(Kind::hR, roster_naming(named)); };
  offer_doc(good, [&](auto& s) {
    s.add_value("sponsor", hb_value(filled(0x5F)));
    s.add_value("row_osc", QxdType::e(qxd::OrvenTime::e6(777)));
    s.add_value("accepted", QxdType::u3(2));
    s.add_value("snapshot", snapshot(good));
  });
  offer_doc(foreign, [&](auto& s) {
    s.add_value("sponsor", hb_value(filled(0x5F)));
    s.add_value("snapshot", snapshot(filled(0x01)));
  });
  offer_doc(bare, [&](auto& s) { s.add_value("sponsor", hb_value(filled(0x5F))); });
  offer_doc(unsponsored, [&](auto& s) { s.add_value("snapshot", snapshot(unsponsored)); });
  // The id without a stored offer sits between two that have one, to show that the load goes on
  // past it.
  ASSERT_TRUE(yelb::save_bond_offer_list(*h.vault, {good, absent, foreign, bare, unsponsored, good}, clock));

  const auto offers = load_bond_offers(*h.vault);
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_EQ(offers[0], offers[1]);
  EXPECT_EQ(offers[0].group_id, good);
  EXPECT_EQ(offers[0].sponsor, filled(0x5F));
  EXPECT_EQ(offers[0].row_osc, 777);
  EXPECT_TRUE(offers[0].accepted);
  EXPECT_EQ(offers[0].snapshot, decode_any_roster(roster_naming(good)).value().records);
  // The log is compared as a whole: the three damaged offers leave one line apiece in list order,
  // and the absent one leaves none.
  EXPECT_EQ(log_lines(), (std::vector<std::string>{
                             "MOLECULE: offer " + id8(foreign) + " failed to load: Parse: offer snapshot names another group",
                             "MOLECULE: offer " + id8(bare) + " failed to load: Parse: offer without a snapshot",
                             "MOLECULE: offer " + id8(unsponsored) + " failed to load: Parse: sponsor: Field 'sponsor' not set"}));

  // The lines from the first half are cleared so that the count below covers the broken list
  // alone.
  logging::clear_log();
  put("bond-offers", h.vault->vault_seed()->span(), base::Bytes{3});
  EXPECT_TRUE(load_bond_offers(*h.vault).empty());
  ASSERT_EQ(log_lines().size(), 1u);
  EXPECT_TRUE(log_lines()[0].starts_with("MOLECULE: offer index load failed: Parse: offer list failed verified read: "));
}

TEST_F(GroupStoreTest, AnOfferAndALocalStateWrittenHereReadBackAsTheyWere) {
  // The second id is called h2 because h is the fixture's vault handle, which the calls below
  // still need.
  const types::Id32 g = filled(0x81), h2 = filled(0x82);
  for (const bool accepted : {false, true}) {
    SCOPED_TRACE(accepted);
    // The records pass through encoding and decoding once before they go into the offer, so the
    // comparison is between two decoded rosters.
    BondOffer offer{g, decode_molecule_roster(founded_roster(g, filled(0x3A))).value().records, filled(0x5F),
                    123'456'789'000, accepted};
    // Despite its name, this call also stores the offer in the vault. It does not list it, so the
    // list is saved separately; without that the load would not come across the offer.
    ASSERT_TRUE(encode_bond_offer(offer, *h.vault, clock));
    ASSERT_TRUE(yelb::save_bond_offer_list(*h.vault, {g}, clock));
    EXPECT_EQ(load_bond_offers(*h.vault), std::vector<BondOffer>{offer});
  }
  // A row time stored as a float time reads as 0.
  qxd::QxdSection s("bond_offer");
  s.add_value("sponsor", hb_value(filled(0x5F)));
  // A float time is not an error: the offer still loads, and its row time falls back to 0. The
  // accepted field is left out as well and reads as false.
  s.add_value("row_osc", QxdType::e(qxd::OrvenTime::f6(12.5)));
  s.add_value("snapshot", QxdType::bytes(Kind::hR, roster_naming(h2)));
  put("bond-offer", h2, built(std::move(s)));
  // This replaces the list, so the offer stored for g above is no longer loaded and one result is
  // expected.
  ASSERT_TRUE(yelb::save_bond_offer_list(*h.vault, {h2}, clock));
  const auto floated = load_bond_offers(*h.vault);
  ASSERT_EQ(floated.size(), 1u);
  EXPECT_EQ(floated[0].row_osc, 0);
  EXPECT_FALSE(floated[0].accepted);

  // Phases 0 and 3 are stored as 1 and 4, the two ends of the range checked above, so a shift
  // missing on either the writing or the reading side would show.
  for (const std::uint8_t phase : {std::uint8_t{0}, std::uint8_t{3}}) {
    SCOPED_TRACE(static_cast<int>(phase));
    // Three parties with three different times show that pairs keep their order and partners. The
    // muted flag differs between the two rounds, so both of its values are written and read.
    const MoleculeLocal local{{{filled(1), 10}, {filled(2), 20}, {filled(3), 30}}, phase == 3, phase};
    ASSERT_TRUE(write_molecule_local(g, local, *h.vault, clock));
    EXPECT_EQ(load_molecule_local(g, *h.vault).value(), local);
  }
}

}  // namespace
}  // namespace qorvat::groups
