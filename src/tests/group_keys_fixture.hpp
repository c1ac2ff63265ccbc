#pragma once
// Three applications of one group, each over its own memory vault with its own
// device key and identity: F (the fixture's application, with a friend and a
// sibling contact), and M and J beside it. All three hold the group's roster
// (F, M and J stand), its conversation and its record at era 3 with the same
// keys, as members do. A job on a seal worker is waited for with a bounded wait.

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "../groups/tests/signed_records_testing.hpp"
#include "conversation_app_testing.hpp"
#include "group_roster_testing.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/groups/group_ops.hpp"
#include "qorvat/groups/molecule_index.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/groups/molecule_jobs.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {

inline constexpr std::uint8_t kKeysGroup = 0x6C;

// Waits (bounded) until every job posted to the worker so far has run.
inline void wait_for_worker(const qorvat::app::JobWorker& worker) {
  auto done = std::make_shared<std::promise<void>>();
  auto ready = done->get_future();
  ASSERT_TRUE(qorvat::app::post_boxed_job(worker, [done] { done->set_value(); }));
  ASSERT_EQ(ready.wait_for(std::chrono::seconds(120)), std::future_status::ready);
}

// The era key fields of a package in the form the wraps take.
inline types::EraKeyMaterial kem_of(const conversation::EraKeyMaterial& k) {
  return types::EraKeyMaterial{k.mlkem, k.x25519, k.hqc};
}

// The worker's results taken as the tick's drain takes them.
inline void finish_jobs(ui::QorvatApp& app) {
  wait_for_worker(app.seal_worker);
  ui::take_molecule_jobs(app);
}

// Another member's application.
struct GroupMemberApp {
  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle h;
  std::unique_ptr<ui::QorvatApp> app;
};

class GroupKeysTest : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->storage = h.vault;
    m = member_app(0x71);
    j = member_app(0x72);
    f_party = party_of(*app);
    m_party = party_of(*m.app);
    j_party = party_of(*j.app);
    for (ui::QorvatApp* a : {app.get(), m.app.get(), j.app.get()}) join_group(*a);
  }
  void TearDown() override {
    m.app.reset();
    j.app.reset();
    ConversationAppTest::TearDown();
  }

  GroupMemberApp member_app(std::uint8_t seed) {
    GroupMemberApp g;
    yelb::DeviceVaultOptions options;
    options.device_id = filled(seed);
    g.h = yelb::open_memory_vault(g.store, options);
    EXPECT_TRUE(g.h.vault->set_identity(filled(static_cast<std::uint8_t>(seed + 0x10))));
    auto services = std::make_shared<services::Services>(g.h.vault, clock);
    services->install_device_keys(zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(seed))));
    g.app = make_test_app(std::move(services));
    g.app->storage = g.h.vault;
    g.app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(static_cast<std::uint8_t>(seed + 0x20))));
    return g;
  }
  static types::Id32 party_of(ui::QorvatApp& a) { return *types::party_id(a.identity, false); }
  static types::Id32 device_of(const ui::QorvatApp& a) { return a.services->device_keys()->ed25519_public_key(); }

  void join_group(ui::QorvatApp& a) {
    const std::array<types::Id32, 2> others{m_party, j_party};
    a.molecules.push_back(standing_roster(group, f_party, others));
    a.conversations.push_back(groups::new_group_conversation(group, {f_party, m_party, j_party}));
    a.friendships.emplace_back(group, groups::new_molecule(group, {f_party, m_party, j_party}, root, history, 3,
                                                           filled(0x4C), 1));
  }
  static types::FriendshipChains& chains_in(ui::QorvatApp& a, const types::Id32& g) {
    return *ui::chains_of_friendship(a, g);
  }
  static groups::RosterRecords& roster_in(ui::QorvatApp& a, const types::Id32& g) {
    return groups::find_roster(std::span<groups::MoleculeRoster>(a.molecules), g)->records;
  }

  // The application publishes its bundle (a save) and the bundle reaches F's roster.
  void publish(ui::QorvatApp& a) {
    ui::save_molecule_state(a, group);
    finish_jobs(a);
    const groups::BundleRecord b = *groups::newest_bundle_for_device(roster_in(a, group), device_of(a));
    roster_in(*app, group).insert_bundle(b);
  }

  const types::Id32 group = filled(kKeysGroup);
  const types::Key32 root{filled(0x21)};
  const types::Key32 history{filled(0x22)};
  GroupMemberApp m, j;
  types::Id32 f_party{}, m_party{}, j_party{};
};

// A device of another application: its bundle material and the secrets it keeps.
struct OtherDevice {
  primitives::Ed25519KeyPair key;
  types::EraEphemeral material = crypto::clutch::generate_era_ephemerals(0, 0);
  types::KemSet secrets = groups::make_bundle_secrets(material, 3);

  groups::BundleRecord bundle(const types::Id32& party, std::int64_t osc = 5) const {
    return groups::make_bundle_record(party, 3, material, key, osc);
  }
};

}  // namespace qorvat::testing
