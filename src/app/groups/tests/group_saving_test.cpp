// Saving a group's state after it moved on: the local phase, one bundle of
// this device per era, the chains, and our rows the group has not sent yet.

#include <gtest/gtest.h>

#include "group_keys_fixture.hpp"
#include "qorvat/groups/molecule_local.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "yelb/contexts.hpp"

namespace qorvat::testing {
namespace {

using ui::QueuedGroupSend;

// Each test runs save_molecule_state on the fixture's group and reads the outcome from the app's
// state, the send queue and the vault. The save() helper also runs finish_jobs, because the
// bundle's key material comes back from a job and a check straight after the bare call would look
// too early. The queue holds two kinds of entry, told apart by create_row: set, with the Records
// kind, for a published bundle, and clear for one of our own message rows. Chains reach the vault
// through a separate durable writer, which has to be drained before they are read back.
class GroupSaving : public GroupKeysTest {
 protected:
  std::size_t records_entries() const {
    return static_cast<std::size_t>(std::ranges::count_if(app->queued_group_sends, [](const QueuedGroupSend& s) {
      return s.create_row && s.control_kind == static_cast<std::uint8_t>(conversation::MoleculeFrameKind::Records);
    }));
  }
  // Keeps the queue's own order, so comparing the result checks the order of sending as well as
  // which rows are in it.
  std::vector<std::int64_t> row_entries() const {
    std::vector<std::int64_t> out;
    for (const QueuedGroupSend& s : app->queued_group_sends) {
      if (!s.create_row) out.push_back(s.message.timestamp);
    }
    return out;
  }
  void save() {
    ui::save_molecule_state(*app, group);
    finish_jobs(*app);
  }
  void add_row_to_group(std::int64_t t, std::string text) {
    MessageRow r;
    r.timestamp = t;
    r.is_outgoing = true;
    r.content = std::move(text);
    group_conversation().rows.push_back(std::move(r));
  }
  // A failed ASSERT here returns from this helper only; the calling test carries on and fails
  // again at its own vault check.
  void drain_chains_writer() {
    ASSERT_TRUE(app->durable_writes->wait_drained(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
  }
  // Dereferences the search result unchecked, so the fixture must already hold a conversation for
  // the group. The reference lasts only while app->conversations is not resized.
  conversation::Conversation& group_conversation() {
    return *std::ranges::find(app->conversations, group, &conversation::Conversation::token);
  }
};

TEST_F(GroupSaving, AWaitingPhaseTurnsLiveAndEveryOtherPhaseStays) {
  // Pairs of phase before and after a save: only 2 moves, to 1. Phase 3 is the one a group has
  // after leaving, so a save must not bring such a group back to life.
  for (auto [before, after] : {std::pair{0, 0}, {1, 1}, {2, 1}, {3, 3}}) {
    app->molecule_locals = {{group, groups::MoleculeLocal{.phase = static_cast<std::uint8_t>(before)}}};
    save();
    EXPECT_EQ(ui::molecule_local_of(*app, group).phase, after) << "phase " << before;
    // Read back from the vault, since the phase has to outlive the process and not just change in
    // memory.
    const auto stored = groups::load_molecule_local(group, *h.vault);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->phase, after);
  }
}

TEST_F(GroupSaving, TheBundleJoinsTheRosterTheRecordAndTheQueue) {
  save();
  const types::FriendshipChains& chains = chains_in(*app, group);
  ASSERT_EQ(chains.kem_sets.size(), 1u);
  EXPECT_EQ(chains.kem_sets[0].published_era, 3u);
  const auto bundle = groups::newest_bundle_for_device(roster_in(*app, group), device_of(*app));
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->b_party, f_party);
  EXPECT_EQ(bundle->b_era, 3u);
  EXPECT_TRUE(groups::bundle_signature_ok(*bundle));
  // The id kept beside the secret keys is the digest of the public keys in the bundle, which ties
  // this kem set to exactly that bundle.
  EXPECT_EQ(chains.kem_sets[0].bundle_id, groups::molecule_bundle_digest(groups::bundle_public_keys(*bundle)));
  ASSERT_EQ(records_entries(), 1u);
  const QueuedGroupSend& entry = app->queued_group_sends.back();
  ASSERT_TRUE(entry.message.group && entry.message.group->records);
  const auto sent = groups::decode_molecule_roster(*entry.message.group->records).value();
  EXPECT_EQ(sent.molecule_id, group);
  // What is queued is a roster holding the new bundle alone: no genesis and no members are sent
  // along.
  EXPECT_FALSE(sent.records.genesis);
  EXPECT_TRUE(sent.records.members.empty());
  ASSERT_EQ(sent.records.bundles.size(), 1u);
  EXPECT_EQ(sent.records.bundles.begin()->second, *bundle);
  // The roster on disk carries it too.
  const auto stored = h.vault->get(yelb::record_entry_key("molecule", group)).value();
  ASSERT_TRUE(stored);
  EXPECT_EQ(groups::decode_molecule_roster(*stored).value().records.bundles.size(), 1u);
}

TEST_F(GroupSaving, AGroupWithoutARecordPublishesForEraZero) {
  // With the friendship record gone there is no era to read, so the bundle is made for era 0 and
  // is still queued.
  groups::remove_molecule(app->friendships, group);
  save();
  const auto bundle = groups::newest_bundle_for_device(roster_in(*app, group), device_of(*app));
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->b_era, 0u);
  EXPECT_EQ(records_entries(), 1u);
}

TEST_F(GroupSaving, TwoSavesInOneEraPublishOneBundleAndACutOverPublishesAnother) {
  save();
  // The second save finds a kem set already published for era 3 and adds neither a set nor a queue
  // entry.
  save();
  EXPECT_EQ(chains_in(*app, group).kem_sets.size(), 1u);
  EXPECT_EQ(records_entries(), 1u);
  // Two saves before the first material came back make one bundle too.
  chains_in(*app, group).era_index = 4;
  // No finish_jobs between these two calls, so the second one runs while the first one's material
  // is still outstanding. The queue then goes from 1 Records entry to 2, not 3.
  ui::save_molecule_state(*app, group);
  ui::save_molecule_state(*app, group);
  finish_jobs(*app);
  const types::FriendshipChains& chains = chains_in(*app, group);
  ASSERT_EQ(chains.kem_sets.size(), 2u);
  EXPECT_EQ(chains.kem_sets[1].published_era, 4u);
  EXPECT_EQ(records_entries(), 2u);
  // The bundle of era 3 still opens what was sealed to it.
  EXPECT_EQ(chains.kem_sets[0].published_era, 3u);
}

TEST_F(GroupSaving, WithoutTheSigningKeysNoBundleIsMadeAndTheRestStillRuns) {
  // Without the seed a bundle cannot be signed. That must skip only the publishing step: the
  // waiting row is still queued.
  app->identity.user_identity_seed.reset();
  add_row_to_group(10, "typed while waiting");
  save();
  EXPECT_TRUE(chains_in(*app, group).kem_sets.empty());
  EXPECT_EQ(records_entries(), 0u);
  EXPECT_EQ(row_entries(), (std::vector<std::int64_t>{10}));
}

TEST_F(GroupSaving, UnsentRowsAreQueuedOnceAndNotWhenQueuedOwedOrEmpty) {
  conversation::Conversation& conv = group_conversation();
  const auto row = [&](std::int64_t t, std::string text) { add_row_to_group(t, std::move(text)); };
  row(10, "unsent");
  row(11, "");                // nothing to send
  row(12, "sent, still owed");
  row(13, "already queued");
  MessageRow& reference = conv.rows.emplace_back();
  reference.timestamp = 14;
  reference.is_outgoing = true;
  reference.ref_kind = 2;  // a reaction: a reference alone
  types::PendingRow owed;
  // An owed row is matched to its message by time: 12 here is the timestamp of the row "sent,
  // still owed".
  owed.orven_time = 12;
  chains_in(*app, group).pending_rows.push_back(owed);
  app->queued_group_sends.push_back(
      QueuedGroupSend{.message = ui::ChatMessage{.body = "already queued", .timestamp = 13}, .group_token = group});

  save();
  // 13 was in the queue beforehand; the save appends 10 and then 14, in row order. Row 11 has no
  // text and row 12 is still owed, so both are passed over. Row 14 has no text either, but its
  // ref_kind makes it worth sending.
  EXPECT_EQ(row_entries(), (std::vector<std::int64_t>{13, 10, 14}));
  const QueuedGroupSend& queued = *std::ranges::find(app->queued_group_sends, 14, [](const QueuedGroupSend& s) {
    return s.message.timestamp;
  });
  EXPECT_EQ(queued.message.ref_kind, 2);
  EXPECT_FALSE(queued.message.group) << "a row entry carries no payload";
  // The count covers the rows this save added, 10 and 14, and leaves out 13, which was queued
  // already.
  EXPECT_EQ(lines_starting("MOLECULE: 2 held row(s) re-queued for 6c6c6c6c").size(), 1u);
  save();
  EXPECT_EQ(row_entries(), (std::vector<std::int64_t>{13, 10, 14})) << "a second save queues no row";
}

TEST_F(GroupSaving, ChainsGoToTheVaultAndLeaveItWithTheGroup) {
  ui::persist_molecule_chains(*app, filled(0x01));  // no such group: nothing, no line
  save();
  drain_chains_writer();
  const auto key = storage::entry_key(storage::entry_names::chains, group);
  ASSERT_TRUE(h.vault->get(key).value());
  // No drain follows this call: the vault entry has to be gone by the time it returns.
  ui::delete_molecule_chains(*app, group);
  EXPECT_EQ(ui::chains_of_friendship(*app, group), nullptr);
  EXPECT_FALSE(h.vault->get(key).value());
  EXPECT_TRUE(lines_starting("MOLECULE: chains").empty());
}

TEST_F(GroupSaving, ADeleteWithTheVaultClosedDropsEveryRecordWithoutALine) {
  // Adds a second record under the token the fixture's record already uses. The null lookup after
  // the delete therefore shows that both went, not just the first match.
  app->friendships.emplace_back(group, groups::new_molecule(group, {f_party}, root, history, 1, {}, 1));
  app->storage.reset();
  ui::delete_molecule_chains(*app, group);
  EXPECT_EQ(ui::chains_of_friendship(*app, group), nullptr);
  EXPECT_TRUE(lines_starting("MOLECULE:").empty());
}

}  // namespace
}  // namespace qorvat::testing
