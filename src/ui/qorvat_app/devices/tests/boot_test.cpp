// Booting a friend from the fleet in the program started by its own init at
// the in-process service: the ledger entry that keeps it out of later merges,
// its records and chains gone from the vault, the roster tombstone and the
// cloud backup written again on threads of their own.

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "fleet_app_fixture.hpp"
#include "held_threads.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/peers/add_friend.hpp"
#include "qorvat/storage/booted_ledger.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qxd/document.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using Key = std::array<std::uint8_t, 32>;

class BootContact : public FleetAppTest {
 protected:
  void SetUp() override {
    FleetAppTest::SetUp();
    vault = attach_memory_vault();
    types::Contact f;
    f.id = filled(0xA1);
    f.identity_key = filled(0xB1);
    f.identity_hash = filled(0xC1);
    f.friendship_id = filled(0xD1);
    types::Contact other;
    other.id = filled(0xA3);
    other.identity_key = filled(0xB3);
    other.identity_hash = filled(0xC3);
    app->contacts = {f, other};
    app->friendships.emplace_back(filled(0xD1), types::FriendshipChains{});
    ASSERT_TRUE(vault.vault->put(chains_key(), base::Bytes{1, 2, 3}));
    ASSERT_TRUE(vault.vault->put(storage::entry_key(storage::entry_names::state, f.identity_key), base::Bytes{4}));
  }
  static storage::EntryKey chains_key() { return storage::entry_key(storage::entry_names::chains, filled(0xD1)); }
  void hold_fleet_key() { app->services->fleet_key().set(base::Secret<32>(filled(0x4F))); }
  void open_first() {
    conversation::Conversation* c = ui::materialize_conversation(*app, 0);
    ASSERT_NE(c, nullptr);
    app->open_conversation = c->token;
  }
  // Waits until the seal worker has run every job posted before.
  void drain_seal_worker() {
    std::promise<void> done;
    ASSERT_TRUE(app->seal_worker.post([&done] { done.set_value(); }));
    done.get_future().wait();
  }
  std::optional<std::vector<storage::BootedRow>> stored_ledger() {
    const base::Secret<32> seed = storage::vault_seed(*vault.vault);
    auto bytes = vault.vault->get(storage::entry_key(storage::entry_names::booted, seed.span()));
    EXPECT_TRUE(bytes);
    if (!bytes || !*bytes) return std::nullopt;
    auto sections = qxd::parse_qxd_document(**bytes);
    EXPECT_TRUE(sections);
    std::vector<storage::BootedRow> rows;
    std::size_t cursor = 0;
    if (sections) {
      for (const qxd::QxdSection& s : *sections) EXPECT_EQ(s.name, "booted");
      while (auto row = storage::decode_booted_ledger(*sections, cursor)) rows.push_back(*row);
    }
    return rows;
  }
  bool held_in_vault(const storage::EntryKey& key) { return vault.vault->get(key).value().has_value(); }

  yelb::MemoryVaultHandle vault;
};

TEST_F(BootContact, TheBootedFriendGoesEverywhereAndStaysInTheLedger) {
  hold_fleet_key();
  open_first();
  const std::int64_t before = qxd::OrvenTime::now(clock);
  app->dispatch_seams.boot_contact(*app, 0);
  ASSERT_EQ(app->contacts.size(), 1u);
  EXPECT_EQ(app->contacts[0].identity_hash, filled(0xC3));
  EXPECT_TRUE(app->friendships.empty());
  EXPECT_FALSE(app->open_conversation);
  EXPECT_TRUE(app->screen.is(ui::ScreenTag::ready));
  ASSERT_EQ(app->booted_contacts.size(), 1u);
  EXPECT_EQ(app->booted_contacts[0].hp, filled(0xC1));
  EXPECT_EQ(app->booted_contacts[0].pid, filled(0xB1));
  EXPECT_GE(app->booted_contacts[0].at, before);
  EXPECT_EQ(log_lines_starting("BOOT: contact c1c1c1c1 removed (ostracism, not erasure").size(), 1u);

  drain_seal_worker();
  EXPECT_EQ(stored_ledger(), app->booted_contacts);
  EXPECT_FALSE(held_in_vault(chains_key()));
  EXPECT_FALSE(held_in_vault(storage::entry_key(storage::entry_names::state, filled(0xB1))));

  ASSERT_EQ(held.size(), 2u) << "the tombstone and the backup rewrite";
  while (!held.empty()) run_held();
  EXPECT_EQ(log_lines_starting("BOOT: roster tombstone pushed").size(), 1u);
  EXPECT_TRUE(service.fstate(hp)) << "the tombstone rides the fleet state";
  EXPECT_EQ(log_lines_starting("BOOT: cloud contacts backup rewritten without the booted contact").size(), 1u);

  // Booting the same friend again (it came back) keeps one entry, at the later time.
  app->contacts.insert(app->contacts.begin(), types::Contact{});
  app->contacts[0].id = filled(0xA1);
  app->contacts[0].identity_key = filled(0xB5);
  app->contacts[0].identity_hash = filled(0xC1);
  open_first();
  clock.advance(std::chrono::seconds(5));
  app->dispatch_seams.boot_contact(*app, 0);
  ASSERT_EQ(app->booted_contacts.size(), 1u);
  EXPECT_EQ(app->booted_contacts[0].pid, filled(0xB5));
  EXPECT_GT(app->booted_contacts[0].at, before);
  drain_seal_worker();
  EXPECT_EQ(stored_ledger(), app->booted_contacts);
}

TEST_F(BootContact, AnEntryFromTheFutureIsLeftAndNotWrittenAgain) {
  const storage::BootedRow future{filled(0xC1), filled(0xEE), qxd::OrvenTime::now(clock) + 1'000'000'000'000};
  app->booted_contacts = {future};
  open_first();
  app->dispatch_seams.boot_contact(*app, 0);
  EXPECT_EQ(app->booted_contacts, std::vector<storage::BootedRow>{future});
  drain_seal_worker();
  EXPECT_FALSE(stored_ledger()) << "nothing was written";
  EXPECT_EQ(app->contacts.size(), 1u) << "the contact still goes";
}

TEST_F(BootContact, LiftingTheLastBootDeletesTheStoredLedger) {
  open_first();
  app->dispatch_seams.boot_contact(*app, 0);
  drain_seal_worker();
  ASSERT_TRUE(stored_ledger());
  EXPECT_TRUE(app::peers::lift_boot(*app, filled(0xC1)));
  drain_seal_worker();
  EXPECT_FALSE(stored_ledger()) << "an empty ledger is no entry";
  EXPECT_EQ(log_lines_starting("BOOT: c1c1c1c1 re-added").size(), 1u);
}

TEST_F(BootContact, NothingChangesForASiblingOrWithoutAnOpenConversation) {
  hold_fleet_key();
  app->dispatch_seams.boot_contact(*app, 0);
  EXPECT_EQ(app->contacts.size(), 2u);
  types::Contact& sibling = app->contacts.emplace_back();
  sibling.id = filled(0xA2);
  sibling.identity_key = filled(0xB2);
  sibling.sibling = true;
  sibling.pubkey = filled(0xB2);
  sibling.sibling_conversation_id = filled(0xE2);
  sibling.sibling_participant_count = 1;
  conversation::Conversation* c = ui::materialize_conversation(*app, 2);
  ASSERT_NE(c, nullptr);
  app->open_conversation = c->token;
  app->dispatch_seams.boot_contact(*app, 2);
  EXPECT_EQ(app->contacts.size(), 3u);
  EXPECT_TRUE(app->booted_contacts.empty());
  EXPECT_TRUE(held.empty());
  EXPECT_TRUE(log_lines_starting("BOOT: ").empty());
}

// Without the fleet key neither thread starts; the local removal still happens.
TEST_F(BootContact, WithoutTheFleetKeyTheRemovalStaysLocal) {
  open_first();
  app->dispatch_seams.boot_contact(*app, 0);
  EXPECT_EQ(app->contacts.size(), 1u);
  EXPECT_EQ(app->booted_contacts.size(), 1u);
  EXPECT_TRUE(held.empty());
  EXPECT_FALSE(service.fstate(hp));
}

}  // namespace
}  // namespace qorvat::testing
