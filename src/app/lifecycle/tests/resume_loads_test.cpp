// What the resume loads besides the contacts, from a seeded in-memory vault:
// each contact's conversation with its state and rows, and the stored groups
// and bond offers merged into the tables the application already holds.

#include <gtest/gtest.h>

#include "../../../storage/tests/conversation_table_testing.hpp"
#include "../../../groups/tests/group_documents_testing.hpp"
#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "yelb/contexts.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/named_lists.hpp"
#include "qorvat/app/lifecycle/resume.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using storage::testing::message_record;
using storage::testing::row_key16;

class ResumeLoads : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    h = yelb::open_memory_vault(store);
    for (std::uint8_t i = 0; i < 3; ++i) roots.parts[i] = base::Secret<32>(filled(static_cast<std::uint8_t>(i + 1)));
    ASSERT_TRUE(h.vault->set_identity(roots.parts[1].span()));
    own = primitives::Ed25519KeyPair::from_seed(filled(0x01)).public_key();
  }

  types::Contact saved_contact(std::uint8_t key) {
    types::Contact c;
    c.id = filled(static_cast<std::uint8_t>(key + 0x40));
    c.identity_key = filled(key);
    c.identity_hash = filled(static_cast<std::uint8_t>(key + 0x10));
    c.clutch_state = types::ClutchState::Complete;
    EXPECT_TRUE(storage::save_contact(c, *h.vault));
    return c;
  }
  types::Id32 token_of(const types::Contact& c) { return session::contact_conversation(c, own).token; }
  const conversation::Conversation* conversation_of(const types::Id32& token) {
    auto it = std::ranges::find(app->conversations, token, &conversation::Conversation::token);
    return it == app->conversations.end() ? nullptr : &*it;
  }
  void put(std::string_view name, const types::Id32& id, base::ByteView bytes) {
    ASSERT_TRUE(h.vault->put(yelb::record_entry_key(name, id), bytes));
  }
  void resume_now() { resume(*app, roots, h.vault, clock.monotonic_now()); }

  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle h;
  SessionRoots roots;
  types::Id32 own{};
};

TEST_F(ResumeLoads, EachContactsConversationComesWithItsStateAndRows) {
  const types::Contact a = saved_contact(0x11), b = saved_contact(0x12), c = saved_contact(0x13);
  storage::testing::seed_table(h.vault, token_of(a),
                               {{row_key16(30), message_record("last", 30)},
                                {row_key16(10), message_record("first", 10, true)},
                                {row_key16(20), message_record("middle", 20)}});
  conversation::Conversation state;
  state.unread = 2;
  state.history = conversation::HistoryState::stored(10, true);
  put(storage::entry_names::conv_state, token_of(a), storage::encode_conv_state(state));
  // b's table does not read; c's conversation is already held with a row not yet stored.
  ASSERT_TRUE(h.vault->put(pelkoro::catalog_key(token_of(b)), base::Bytes{1}));
  storage::testing::seed_table(h.vault, token_of(c), {{row_key16(5), message_record("stored", 5)}});
  conversation::Conversation held = session::contact_conversation(c, own);
  held.hydrated = true;
  held.rows.emplace_back().content = "only in memory";
  app->conversations.push_back(held);

  resume_now();
  const conversation::Conversation* ca = conversation_of(token_of(a));
  ASSERT_TRUE(ca);
  EXPECT_TRUE(ca->hydrated);
  ASSERT_EQ(ca->rows.size(), 3u);
  EXPECT_EQ(ca->rows[0].content, "first");
  EXPECT_EQ(ca->rows[2].content, "last");
  EXPECT_EQ(ca->unread, 2u);
  EXPECT_EQ(ca->history, state.history);

  const conversation::Conversation* cb = conversation_of(token_of(b));
  ASSERT_TRUE(cb);
  EXPECT_FALSE(cb->hydrated);
  const auto failed = lines_starting("UI: resume failed to load messages for ");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed[0].starts_with("UI: resume failed to load messages for 22222222: Vault: corrupt: ")) << failed[0];

  const conversation::Conversation* cc = conversation_of(token_of(c));
  ASSERT_TRUE(cc);
  ASSERT_EQ(cc->rows.size(), 1u);
  EXPECT_EQ(cc->rows[0].content, "only in memory");
  EXPECT_EQ(lines_starting("STORAGE: census \u2014 22222222 table ").size(), 1u);
  EXPECT_TRUE(app->screen.is(ScreenTag::ready));
}

TEST_F(ResumeLoads, StoredGroupsAndOffersJoinTheTablesWithoutReplacingWhatIsHeld) {
  const types::Id32 g1 = filled(0x61), g2 = filled(0x62), g3 = filled(0x63);
  for (const auto& g : {g1, g2, g3}) put("molecule", g, groups::testing::roster_document(g, clock));
  put("chains", g1, types::encode_friendship_chains(groups::testing::group_chains(g1, {filled(0x11), own})).value());
  put("chains", g2, types::encode_friendship_chains(groups::testing::group_chains(g2, {filled(0x12), own})).value());
  storage::testing::seed_table(h.vault, g1, {{row_key16(7), message_record("group row", 7)}});
  qxd::QxdSection local("molecule_local");
  local.add_value("muted", qxd::QxdType::u3(1));
  put("molecule-local", g1, groups::testing::one_section_document(std::move(local), clock));
  put("molecule-local", g3, base::Bytes{'x'});  // unreadable: the default
  ASSERT_TRUE(yelb::save_molecule_list(*h.vault, {g1, g2, g3}, clock));
  for (const auto& g : {g1, g3}) {
    qxd::QxdSection offer("bond_offer");
    offer.add_value("sponsor", groups::testing::hb_value(filled(0x11)));
    offer.add_value("snapshot", qxd::QxdType::bytes(qxd::Kind::hR, groups::testing::roster_document(g, clock)));
    put("bond-offer", g, groups::testing::one_section_document(std::move(offer), clock));
  }
  ASSERT_TRUE(yelb::save_bond_offer_list(*h.vault, {g1, g3}, clock));

  // Already held: g2's chains and local state, g3's conversation and offer.
  app->friendships.emplace_back(g2, groups::testing::group_chains(g2, {filled(0x99)}));
  app->molecule_locals.emplace_back(g2, groups::MoleculeLocal{{}, false, 3});
  conversation::Conversation g3_conv;
  g3_conv.token = g3;
  g3_conv.rows.emplace_back().content = "held";
  app->conversations.push_back(g3_conv);
  app->bond_offers.push_back(groups::BondOffer{g3, {}, filled(0x77), 0, false});

  resume_now();
  ASSERT_EQ(app->molecules.size(), 3u);
  EXPECT_EQ(app->molecules[0].molecule_id, g1);
  EXPECT_EQ(app->molecules[2].molecule_id, g3);
  ASSERT_EQ(app->friendships.size(), 2u);
  EXPECT_EQ(app->friendships[0].second.participants, std::vector<types::Id32>{filled(0x99)});
  EXPECT_EQ(app->friendships[1].first, g1);
  const conversation::Conversation* c1 = conversation_of(g1);
  ASSERT_TRUE(c1);
  ASSERT_EQ(c1->rows.size(), 1u);
  EXPECT_EQ(c1->rows[0].content, "group row");
  ASSERT_TRUE(conversation_of(g3));
  EXPECT_EQ(conversation_of(g3)->rows[0].content, "held");
  ASSERT_EQ(app->molecule_locals.size(), 3u);
  EXPECT_EQ(app->molecule_locals[0].second.phase, 3);
  EXPECT_EQ(app->molecule_locals[1], (std::pair{g1, groups::MoleculeLocal{{}, true, 1}}));
  EXPECT_EQ(app->molecule_locals[2], (std::pair{g3, groups::MoleculeLocal{}}));
  ASSERT_EQ(app->bond_offers.size(), 2u);
  EXPECT_EQ(app->bond_offers[0].sponsor, filled(0x77));
  EXPECT_EQ(app->bond_offers[1].group_id, g1);
}

}  // namespace
}  // namespace qorvat::ui
