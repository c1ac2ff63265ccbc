// The load after an attest: contacts and their backup at the service, the
// booted ledger, the fleet key and one conversation per conversation id.

#include "../../../storage/tests/conversation_table_testing.hpp"
#include "../../../groups/tests/group_documents_testing.hpp"
#include "base/encoding.hpp"
#include "lookup_fixture.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "yelb/contexts.hpp"
#include "yelb/named_lists.hpp"
#include "qorvat/network/handle_query/vault_identity.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/contacts_backup.hpp"
#include "qorvat/storage/contacts_upload.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qxd/builder.hpp"
#include "yelb/seal.hpp"
#include "zemk/fleet_key.hpp"

namespace qorvat::network::testing {
namespace {

types::Contact contact(std::uint8_t n) {
  types::Contact c;
  c.published_name = "friend " + std::to_string(n);
  c.identity_hash = filled(n);
  c.identity_key = primitives::Ed25519KeyPair::from_seed(filled(n)).public_key();
  c.id = c.identity_key;
  c.added = 1000 + n;
  c.roster_updated = c.added;
  return c;
}

struct AttestedLoadTest : LookupTest {
  const SessionRoots roots = session_roots_of("alice", cheap_hash);
  const Key32 fleet_key = filled(0xF0);
  std::shared_ptr<yelb::DeviceVault> vault;

  void SetUp() override {
    LookupTest::SetUp();
    auto bound = device_vault_set_identity(services, roots.party_seed, roots.identity_seed, device_id);
    ASSERT_TRUE(bound);
    vault = *bound;
  }
  void keep_fleet_key() {
    ASSERT_TRUE(::zemk::FleetKeyStore(*vault, "fleet_key").put_key(base::Secret<32>(fleet_key)));
  }
  void save(const types::Contact& c) { ASSERT_TRUE(storage::save_contact(c, *vault)); }
  void back_up(const std::vector<types::Contact>& contacts) {
    ASSERT_TRUE(storage::upload_contacts_backup(fake.endpoint(), contacts, roots.party_seed, fleet_key, keys,
                                                roots.handle_proof, clock));
  }
  AttestedLoad load() {
    AttestedLoadInputs in;
    in.endpoint = fake.endpoint();
    in.party_seed = roots.party_seed;
    in.handle_proof = roots.handle_proof;
    in.keys = &keys;
    in.clock = &clock;
    return attested_load(vault, in);
  }
  std::vector<Key32> proofs(const std::vector<types::Contact>& contacts) {
    std::vector<Key32> out;
    for (const auto& c : contacts) out.push_back(c.identity_hash);
    return out;
  }
  void store_booted(base::Bytes bytes) {
    ASSERT_TRUE(vault->put(storage::entry_key(storage::entry_names::booted, roots.identity_seed), bytes));
  }
};

TEST_F(AttestedLoadTest, RestoredContactsJoinTheListButABootedOneStaysOut) {
  keep_fleet_key();
  save(contact(1));
  back_up({contact(1), contact(2), contact(3)});
  qxd::QxdSection booted("booted");
  booted.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(32, 3)));
  booted.add_value("pid", qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(32, 9)));
  booted.add_value("at", qxd::QxdType::u(5));
  qxd::QxdBuilder b;
  b.add_section(booted);
  store_booted(*b.build());
  const std::size_t puts = fake.count("blob_put");

  const AttestedLoad out = load();
  EXPECT_EQ(proofs(out.contacts), (std::vector<Key32>{filled(1), filled(2)}));
  ASSERT_EQ(out.booted.size(), 1u);
  EXPECT_TRUE(logged("BOOT: cloud backup still lists booted contact 03030303 \xE2\x80\x94 not restored"));
  EXPECT_TRUE(logged("Cloud: Decoded 3 contacts"));
  // The restored contact is stored: the next load finds it locally.
  logging::clear_log();
  EXPECT_EQ(proofs(load().contacts), (std::vector<Key32>{filled(1), filled(2)}));
  // Two local rows against three in the backup: the list is uploaded.
  EXPECT_GT(fake.count("blob_put"), puts);
}

TEST_F(AttestedLoadTest, TheUploadFollowsWhatDiffers) {
  keep_fleet_key();
  save(contact(1));
  save(contact(2));
  back_up({contact(1), contact(2)});
  std::size_t puts = fake.count("blob_put");
  (void)load();
  EXPECT_EQ(fake.count("blob_put"), puts);  // identical
  EXPECT_TRUE(logged("Cloud: 2 contacts unchanged \xE2\x80\x94 skipping upload"));

  save(contact(3));
  (void)load();
  EXPECT_EQ(fake.count("blob_put"), puts + 1);  // one extra local contact
}

TEST_F(AttestedLoadTest, AnEmptyListUploadsNothingAndTheFirstContactIsBackedUp) {
  keep_fleet_key();
  (void)load();
  EXPECT_EQ(fake.count("blob_put"), 0u);
  save(contact(1));
  (void)load();  // the service has no backup yet: a clean restore
  EXPECT_EQ(fake.count("blob_put"), 1u);
}

TEST_F(AttestedLoadTest, WithoutAFleetKeyThereIsNoRestoreAndNoUpload) {
  save(contact(1));
  const AttestedLoad out = load();
  EXPECT_EQ(out.contacts.size(), 1u);
  EXPECT_EQ(fake.count("blob_get"), 0u);
  EXPECT_EQ(fake.count("blob_put"), 0u);
  const auto lines = logging::read_log_texts();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "Cloud: no fleet key yet \xE2\x80\x94 skipping the contacts backup this round"),
            1);
}

// The backup all devices share is never overwritten after a download that
// did not give a readable backup.
TEST_F(AttestedLoadTest, AnUnclearRestoreUploadsNothing) {
  struct Case {
    const char* name;
    std::function<void(FakeZemkService&)> arrange;
  };
  const std::vector<Case> cases = {
      {"network error", [](FakeZemkService& f) { f.inject(FakeZemkService::Fault::connect, "blob_get"); }},
      {"reply without data",
       [](FakeZemkService& f) {
         f.on("blob_get", [](FakeZemkService& s, const ::zemk::testing::ServiceRequest&) {
           return s.reply(qxd::QxdSection("blob_data"));
         });
       }},
      {"backup that does not open",
       [](FakeZemkService& f) {
         f.on("blob_get", [](FakeZemkService& s, const ::zemk::testing::ServiceRequest&) {
           qxd::QxdSection out("blob_data");
           out.add_value("data", qxd::QxdType::v('e', base::Bytes(80, 0x5A)));
           return s.reply(std::move(out));
         });
       }},
      {"backup of a newer format",
       [&](FakeZemkService& f) {
         qxd::QxdSection doc("cloud_contacts");
         doc.add_value("version", qxd::QxdType::u(1));
         qxd::QxdBuilder b;
         b.add_section(doc);
         const base::Secret<32> key = storage::contacts_backup_key(roots.party_seed, fleet_key);
         const base::Bytes sealed = *yelb::seal_with_key(*b.build(), key.span());
         f.on("blob_get", [sealed](FakeZemkService& s, const ::zemk::testing::ServiceRequest&) {
           qxd::QxdSection out("blob_data");
           out.add_value("data", qxd::QxdType::v('e', sealed));
           return s.reply(std::move(out));
         });
       }},
  };
  keep_fleet_key();
  save(contact(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    FakeZemkService service;
    c.arrange(service);
    AttestedLoadInputs in;
    in.endpoint = service.endpoint();
    in.party_seed = roots.party_seed;
    in.handle_proof = roots.handle_proof;
    in.keys = &keys;
    in.clock = &clock;
    const AttestedLoad out = attested_load(vault, in);
    EXPECT_EQ(out.contacts.size(), 1u);
    EXPECT_EQ(service.count("blob_put"), 0u);
    EXPECT_TRUE(logged("Cloud: contacts backup could not be read \xE2\x80\x94 not uploading this round"));
  }
}

TEST_F(AttestedLoadTest, TwoContactsOfOneConversationLoadItOnce) {
  types::Contact a = contact(1);
  types::Contact b = contact(2);
  a.sibling_conversation_id = filled(0x5C);
  b.sibling_conversation_id = filled(0x5C);
  // The shared conversation's table does not read: loading it fails once, for
  // the first of its contacts, and the conversation stays in the result.
  ASSERT_TRUE(vault->put(pelkoro::catalog_key(filled(0x5C)), base::Bytes{1}));
  const auto conversations = load_conversations({a, b, contact(3)}, roots.party_seed, vault);
  ASSERT_EQ(conversations.size(), 2u);
  EXPECT_EQ(conversations[0].token, filled(0x5C));
  EXPECT_FALSE(conversations[0].hydrated);
  EXPECT_NE(conversations[1].token, filled(0x5C));
  EXPECT_TRUE(conversations[1].hydrated);
  std::vector<std::string> failures;
  for (const auto& l : logging::read_log_texts()) {
    if (l.starts_with("Network: Failed to load messages for ")) failures.push_back(l);
  }
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(failures[0].starts_with("Network: Failed to load messages for " + base::to_hex(base::ByteView(a.id).first(4)) +
                                      ": Vault: corrupt: "))
      << failures[0];
}

TEST_F(AttestedLoadTest, ConversationsGroupsAndOffersComeWithTheLoad) {
  const types::Contact friend1 = contact(1);
  save(friend1);
  const types::Id32 own = primitives::Ed25519KeyPair::from_seed(roots.party_seed).public_key();
  const types::Id32 token = session::contact_conversation(friend1, own).token;
  storage::testing::seed_table(vault, token,
                               {{storage::testing::row_key16(2), storage::testing::message_record("two", 2)},
                                {storage::testing::row_key16(1), storage::testing::message_record("one", 1, true)}});
  base::ByteWriter state;
  state.u32_le(5).u64_le(0).u8(0);
  ASSERT_TRUE(vault->put(storage::entry_key(storage::entry_names::conv_state, token), state.take()));

  // One group with chains and a local section, one without, and a parked offer.
  const types::Id32 g1 = filled(0x61), g2 = filled(0x62), offered = filled(0x63);
  using groups::testing::hb_value;
  using groups::testing::one_section_document;
  using groups::testing::roster_document;
  for (const auto& g : {g1, g2}) {
    ASSERT_TRUE(vault->put(yelb::record_entry_key("molecule", g), roster_document(g, clock)));
  }
  ASSERT_TRUE(vault->put(yelb::record_entry_key("chains", g1),
                         types::encode_friendship_chains(groups::testing::group_chains(g1, {filled(0x11), own})).value()));
  qxd::QxdSection local("molecule_local");
  local.add_value("phase", qxd::QxdType::u3(4));
  ASSERT_TRUE(vault->put(yelb::record_entry_key("molecule-local", g1), one_section_document(std::move(local), clock)));
  ASSERT_TRUE(yelb::save_molecule_list(*vault, {g1, g2}, clock));
  qxd::QxdSection offer("bond_offer");
  offer.add_value("sponsor", hb_value(filled(0x11)));
  offer.add_value("snapshot", qxd::QxdType::bytes(qxd::Kind::hR, roster_document(offered, clock)));
  ASSERT_TRUE(vault->put(yelb::record_entry_key("bond-offer", offered), one_section_document(std::move(offer), clock)));
  ASSERT_TRUE(yelb::save_bond_offer_list(*vault, {offered}, clock));

  const AttestedLoad out = load();
  ASSERT_EQ(out.conversations.size(), 3u);
  EXPECT_EQ(out.conversations[0].token, token);
  EXPECT_EQ(out.conversations[0].unread, 5u);
  ASSERT_EQ(out.conversations[0].rows.size(), 2u);
  EXPECT_EQ(out.conversations[0].rows[0].content, "one");
  EXPECT_EQ(out.conversations[1].token, g1);
  EXPECT_EQ(out.conversations[2].token, g2);
  ASSERT_EQ(out.friendships.size(), 1u);
  EXPECT_EQ(out.friendships[0].first, g1);
  ASSERT_EQ(out.molecules.size(), 2u);
  EXPECT_EQ(out.molecules[0].roster.molecule_id, g1);
  EXPECT_EQ(out.molecules[0].local.phase, 3);
  EXPECT_EQ(out.molecules[1].local, groups::MoleculeLocal{});
  ASSERT_EQ(out.bond_offers.size(), 1u);
  EXPECT_EQ(out.bond_offers[0].group_id, offered);
}

TEST_F(AttestedLoadTest, ACorruptBootedLedgerStartsEmpty) {
  store_booted(base::Bytes{1, 2, 3});
  const AttestedLoad out = load();
  EXPECT_TRUE(out.booted.empty());
  bool seen = false;
  for (const auto& l : logging::read_log_texts()) seen |= l.starts_with("BOOT: booted ledger unreadable \xE2\x80\x94 starting empty: ");
  EXPECT_TRUE(seen);
  EXPECT_TRUE(logged("Network: Background loading complete"));
}

}  // namespace
}  // namespace qorvat::network::testing
