// The era mint across three applications of one group: the wraps inside go to
// the deferred group-row queue, one per standing member device but ours, and
// each member opens its own with the secrets of the bundle it published and
// derives the pending era F installed; a joiner gets the whole next era over
// the friendship.

#include <gtest/gtest.h>

#include <algorithm>

#include "base/testing/eventually.hpp"

#include "group_keys_fixture.hpp"
#include "qorvat/conversation/control_value.hpp"
#include "qorvat/groups/era_wraps.hpp"
#include "qorvat/app/groups/era_mint.hpp"
#include "qorvat/app/groups/group_actions.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using ui::QueuedGroupSend;

// Runs mints on F's application and plays the recipients by hand. A mint hands its sealing to a
// worker; taking the finished job sets the pending era, queues wraps for members and sends wraps
// to a joiner over the friendship. The helpers then open such a wrap with a recipient's secrets
// and redo the key derivation, so a test can compare the result with F's pending era. Tests that
// change state between start and finish hold the worker, act, release it and take the job
// themselves.
class GroupMint : public GroupKeysTest {
 protected:
  // The pointers lead into the application's queue, so they are good only until it is cleared or
  // grows; tests collect them after the mint is taken.
  std::vector<const QueuedGroupSend*> wrap_rows() const {
    std::vector<const QueuedGroupSend*> out;
    for (const QueuedGroupSend& s : app->queued_group_sends) {
      if (s.control_kind == static_cast<std::uint8_t>(conversation::MoleculeFrameKind::Wrap)) out.push_back(&s);
    }
    return out;
  }
  // What a member derives from the fresh secret it opened, as F did.
  types::EraKeys derived(const base::SecretBytes& fresh, std::uint64_t era, const types::Id32& salt) const {
    // The transcript covers group, era number and salt, so a member who used another mint's salt
    // would derive other keys even from the right secret.
    const types::Id32 transcript = crypto::clutch::era_transcript_hash(types::molecule_token_key(group), era, salt, 7,
                                                                       types::EraKeyMaterial{}, types::EraKeyMaterial{});
    // Starts from the fixture's root and history key, those of era 3, so it fits only a mint made
    // from that era. It reads 32 bytes of `fresh`, which must hold at least that many.
    return crypto::clutch::derive_era_keys(group, era, root.span(), std::optional<types::Key32>(history),
                                           std::span<const std::uint8_t, 32>(fresh.data(), 32), transcript);
  }
  // What a member derives from the fresh secret, from the era before `era`.
  types::EraKeys derived_from(const base::SecretBytes& fresh, std::uint64_t era, const types::Id32& salt,
                              const types::Key32& prior_root, const types::Key32& prior_history) const {
    // Same steps as `derived`, but with the earlier era's keys passed in, for a mint that started
    // from an era cut over to during the test.
    const types::Id32 transcript = crypto::clutch::era_transcript_hash(types::molecule_token_key(group), era, salt, 7,
                                                                       types::EraKeyMaterial{}, types::EraKeyMaterial{});
    return crypto::clutch::derive_era_keys(group, era, prior_root.span(), std::optional<types::Key32>(prior_history),
                                           std::span<const std::uint8_t, 32>(fresh.data(), 32), transcript);
  }
  // Gives nothing when the wrap is not for these secrets and this device. The row must carry a
  // wrap and its era keys, as those from `wrap_rows` do; they are dereferenced unchecked.
  static std::optional<base::SecretBytes> open(const types::KemSet& secrets, const types::Id32& device,
                                               const QueuedGroupSend& row) {
    const conversation::GroupWrap& w = *row.message.group->wrap;
    return groups::open_molecule_wrap(secrets, w.bundle, kem_of(*row.message.era_keys), device, w.era, w.nonce, w.wrapped);
  }
};

TEST_F(GroupMint, EveryStandingDeviceButOursOpensItsWrapAndDerivesThePendingEra) {
  publish(*app);  // F's own bundle: never wrapped
  publish(*m.app);
  publish(*j.app);
  // A second device of a party that already has one shows that wraps are counted by device and not
  // by member: M's two and J's one make three, with F's own left out.
  OtherDevice m_second{groups::testing::device_key(0x73)};
  roster_in(*app, group).insert_bundle(m_second.bundle(m_party));

  ui::mint_molecule_era(*app, group);
  EXPECT_FALSE(chains_in(*app, group).pending) << "pending once the wraps are sealed";
  // Taken by the tick's worker drain.
  wait_for_worker(app->seal_worker);
  tick();

  const types::FriendshipChains& f = chains_in(*app, group);
  ASSERT_TRUE(f.pending);
  // The fixture's group stands in era 3, so the mint's era is 3 + 1 = 4.
  EXPECT_EQ(f.pending->index, 4u);
  EXPECT_EQ(f.era_index, 3u) << "the current era stays until the cut-over";
  const std::vector<const QueuedGroupSend*> rows = wrap_rows();
  ASSERT_EQ(rows.size(), 3u);
  std::vector<groups::PartyDevice> order;
  for (const QueuedGroupSend* r : rows) {
    const conversation::GroupWrap& w = *r->message.group->wrap;
    // A wrap names only the device, so its party is worked out here: J has a single device, and
    // each other recipient is taken as M's.
    order.emplace_back(w.recipient == device_of(*j.app) ? j_party : m_party, w.recipient);
    EXPECT_EQ(w.era, 4u);
    EXPECT_EQ(w.nonce, rows[0]->message.group->wrap->nonce) << "one salt per mint";
    EXPECT_EQ(w.lineage, filled(0x4C));
    // An inside wrap carries only the 32-byte fresh secret, because a member already holds the
    // root and history key it is mixed with.
    EXPECT_EQ(w.wrapped.size(), 72u);
    EXPECT_TRUE(r->create_row);
    EXPECT_EQ(r->group_token, group);
    EXPECT_NE(w.recipient, device_of(*app));
  }
  EXPECT_TRUE(std::ranges::is_sorted(order)) << "(b_party, b_device) byte order";

  struct Recipient {
    const char* name;
    const types::KemSet* secrets;
    types::Id32 device;
  };
  // The entries point at secrets held by the other applications and by `m_second`, so those must
  // stay in place while the loop runs.
  const std::vector<Recipient> recipients = {
      {"M", &chains_in(*m.app, group).kem_sets.at(0), device_of(*m.app)},
      {"M's second device", &m_second.secrets, m_second.key.public_key()},
      {"J", &chains_in(*j.app, group).kem_sets.at(0), device_of(*j.app)},
  };
  for (const Recipient& who : recipients) {
    SCOPED_TRACE(who.name);
    // Found by device and not by position, since the rows follow party order, which need not match
    // the order of this table.
    const auto row = std::ranges::find_if(rows, [&](const QueuedGroupSend* r) {
      return r->message.group->wrap->recipient == who.device;
    });
    ASSERT_NE(row, rows.end());
    const std::optional<base::SecretBytes> fresh = open(*who.secrets, who.device, **row);
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->size(), 32u);
    // The wrap's nonce doubles as the derivation salt, so a member needs nothing beyond the wrap
    // and the era it already holds.
    const types::EraKeys keys = derived(*fresh, 4, (*row)->message.group->wrap->nonce);
    EXPECT_EQ(keys.lane_root, f.pending->root);
    EXPECT_EQ(keys.history_key, f.pending->history_key);
    EXPECT_EQ(types::era_tag_of_key(keys.lane_root.span()), f.pending->tag);
    // Another member's wrap is not for this device.
    for (const QueuedGroupSend* other : rows) {
      // The negative half: with three rows, each recipient must fail on the other two.
      if (other != *row) {
        EXPECT_FALSE(open(*who.secrets, who.device, *other));
      }
    }
  }
  EXPECT_EQ(lines_starting("MOLECULE: minted era 4 for 6c6c6c6c \u2014 3 wrap(s) inside, 0 to a joiner; pending until the "
                           "first wrap ACKs")
                .size(),
            1u);
}

// A joiner holds no earlier era to derive from, so it is sent the finished keys in place of a
// fresh secret, once for each of its devices.
TEST_F(GroupMint, AJoinerWithTwoBundlesGetsTheWholeNextEraTwiceOverTheFriendship) {
  OtherDevice first{groups::testing::device_key(0x74)}, second{groups::testing::device_key(0x75)};
  const types::Id32 joiner_party = app->contacts[kFriend].identity_key;
  // No member published a bundle in this test, so whatever is wrapped goes to the joiner.
  ui::mint_molecule_era(*app, group, ui::MintJoiner{kFriend, {first.bundle(joiner_party), second.bundle(joiner_party)}});
  finish_jobs(*app);

  const types::FriendshipChains& f = chains_in(*app, group);
  ASSERT_TRUE(f.pending);
  EXPECT_TRUE(wrap_rows().empty()) << "nobody but us inside holds a bundle";
  ASSERT_EQ(record.sends.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // The sends are expected in the order in which the bundles were passed to the mint.
    const OtherDevice& device = i == 0 ? first : second;
    const ui::ChatMessage& frame = record.sends[i].message;
    EXPECT_EQ(record.sends[i].contact, kFriend);
    EXPECT_TRUE(frame.body.empty());
    EXPECT_EQ(frame.control, conversation::molecule_frame_control(conversation::MoleculeFrameKind::Wrap));
    const conversation::GroupWrap& w = *frame.group->wrap;
    EXPECT_EQ(frame.group->sender, f_party);
    EXPECT_EQ(w.recipient, device.key.public_key());
    EXPECT_EQ(w.bundle, device.secrets.bundle_id);
    // 32 bytes more than the 72 of an inside wrap: the plaintext here is two keys, root and
    // history, and not one secret.
    EXPECT_EQ(w.wrapped.size(), 104u);
    const auto whole = groups::open_molecule_wrap(device.secrets, w.bundle, kem_of(*frame.era_keys), w.recipient, 4, w.nonce,
                                                  w.wrapped);
    ASSERT_TRUE(whole);
    // The layout of the opened bytes: 0 to 31 are the root, 32 to 63 the history key. Swapping
    // them would still open but give the joiner wrong keys.
    EXPECT_EQ(types::Key32(std::span<const std::uint8_t, 32>(whole->data(), 32)), f.pending->root);
    EXPECT_EQ(types::Key32(std::span<const std::uint8_t, 32>(whole->data() + 32, 32)), f.pending->history_key);
  }
  // Unlike the wraps inside, which share one salt as input to the derivation, each joiner wrap has
  // a nonce of its own.
  EXPECT_NE(record.sends[0].message.group->wrap->nonce, record.sends[1].message.group->wrap->nonce);
  EXPECT_EQ(lines_starting("MOLECULE: wrap (era 4) for device").size(), 2u);
  EXPECT_EQ(lines_starting("MOLECULE: minted era 4 for 6c6c6c6c \u2014 0 wrap(s) inside, 2 to a joiner").size(), 1u);
}

TEST_F(GroupMint, ASecondMintBeforeTheCutOverReplacesThePendingEra) {
  publish(*m.app);
  ui::mint_molecule_era(*app, group);
  finish_jobs(*app);
  const types::Key32 first = chains_in(*app, group).pending->root;
  // The first wrap is still queued, yet this mint is not held: the pending era went to members
  // alone, so it may be replaced and the number stays 4.
  ui::mint_molecule_era(*app, group);
  finish_jobs(*app);
  const types::FriendshipChains& f = chains_in(*app, group);
  EXPECT_EQ(f.pending->index, 4u);
  EXPECT_NE(f.pending->root, first);
  // The replaced era's wrap is not withdrawn from the queue, so both are there, oldest first.
  ASSERT_EQ(wrap_rows().size(), 2u);
  EXPECT_NE(wrap_rows()[0]->message.group->wrap->nonce, wrap_rows()[1]->message.group->wrap->nonce);
  // The newer wrap opens to the era now pending.
  const auto fresh = open(chains_in(*m.app, group).kem_sets.at(0), device_of(*m.app), *wrap_rows()[1]);
  ASSERT_TRUE(fresh);
  // `derived` starts from era 3, so a match also shows that the second mint did not build on the
  // pending era it replaced.
  EXPECT_EQ(derived(*fresh, 4, wrap_rows()[1]->message.group->wrap->nonce).lane_root, f.pending->root);
}

// The mend: a second mint while our pending era had gone whole to a joiner
// made a second era of that number, so the joiner and the members held
// different keys. Only our own pending era that went to members alone (who
// hold it as pending) is replaced; a joiner's, or one another member minted,
// is cut over to first and the next mint starts from it.
TEST_F(GroupMint, AMintStartsFromAPendingEraItMayNotReplace) {
  const types::Id32 joiner_party = app->contacts[kFriend].identity_key;
  const OtherDevice first{groups::testing::device_key(0x74)};
  const OtherDevice second{groups::testing::device_key(0x75)};
  // `pend` leaves the pending era the second mint meets; `cut_over` says whether that era must
  // come into force first or may be overwritten.
  struct Case {
    const char* name;
    std::function<void()> pend;  // leaves a pending era 4
    bool cut_over;
  };
  const std::vector<Case> cases = {
      {"ours, gone whole to a joiner",
       [&] { ui::mint_molecule_era(*app, group, ui::MintJoiner{kFriend, {first.bundle(joiner_party)}}); }, true},
      {"another member's",
       [&] {
         // Set directly, with no job or wraps of ours, which is how an era minted elsewhere looks
         // to this application.
         types::PendingEra p{4, types::Key32(filled(0x31)), types::era_tag_of_key(filled(0x31)), types::Key32(filled(0x32))};
         (void)types::set_pending_era(chains_in(*app, group), std::move(p), clock);
       },
       true},
      {"ours, to members alone", [&] { ui::mint_molecule_era(*app, group); }, false},
  };
  publish(*m.app);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    groups::remove_molecule(app->friendships, group);
    // Each case starts again from era 3 with the same root; otherwise the era cut over to in one
    // case would be the base of the next.
    app->friendships.emplace_back(group, groups::new_molecule(group, {f_party, m_party, j_party}, root, history, 3,
                                                              filled(0x4C), 1));
    record.sends.clear();
    c.pend();
    finish_jobs(*app);
    app->queued_group_sends.clear();  // the pump posted its wraps
    // A copy, because the mint below either moves this era into force or overwrites it, and both
    // outcomes are checked against it.
    const types::PendingEra before = *chains_in(*app, group).pending;
    // One when the pending era went to the first joiner, zero in the other cases; the second mint
    // must add exactly one send to that.
    const std::size_t to_first = record.sends.size();

    ui::mint_molecule_era(*app, group, ui::MintJoiner{kFriend, {second.bundle(joiner_party)}});
    finish_jobs(*app);
    const types::FriendshipChains& f = chains_in(*app, group);
    ASSERT_TRUE(f.pending);
    ASSERT_EQ(record.sends.size(), to_first + 1);
    const conversation::GroupWrap& w = *record.sends.back().message.group->wrap;
    const auto whole = groups::open_molecule_wrap(second.secrets, w.bundle, kem_of(*record.sends.back().message.era_keys),
                                                  w.recipient, w.era, w.nonce, w.wrapped);
    ASSERT_TRUE(whole);
    EXPECT_EQ(types::Key32(std::span<const std::uint8_t, 32>(whole->data(), 32)), f.pending->root)
        << "the joiner holds the era the group goes to";
    EXPECT_EQ(w.era, f.pending->index);
    if (c.cut_over) {
      EXPECT_EQ(f.era_index, 4u);
      EXPECT_EQ(*f.lane_root, before.root);
      EXPECT_EQ(f.history_key, before.history_key);
      // Era 4 came into force, so the new mint is 5. Had it reused 4, the first joiner and the
      // members would hold different keys under one number.
      EXPECT_EQ(f.pending->index, 5u);
      EXPECT_EQ(lines_starting("MOLECULE: era cut over").size(), 1u);
    } else {
      EXPECT_EQ(f.era_index, 3u);
      EXPECT_EQ(f.pending->index, 4u);
      EXPECT_NE(f.pending->root, before.root) << "replaced";
      EXPECT_TRUE(lines_starting("MOLECULE: era cut over").empty());
    }
    // M derives the era the joiner holds from its wrap inside.
    const std::vector<const QueuedGroupSend*> rows = wrap_rows();
    ASSERT_EQ(rows.size(), 1u);
    const auto fresh = open(chains_in(*m.app, group).kem_sets.at(0), device_of(*m.app), *rows[0]);
    ASSERT_TRUE(fresh);
    // M has to derive from the era the mint started from: era 4's keys after a cut-over, era 3's
    // when the pending era was only replaced.
    const types::Key32 prior_root = c.cut_over ? before.root : root;
    const types::Key32 prior_history = c.cut_over ? *before.history_key : history;
    EXPECT_EQ(derived_from(*fresh, f.pending->index, rows[0]->message.group->wrap->nonce, prior_root, prior_history).lane_root,
              f.pending->root);
    // The next case counts wraps and cut-over lines from zero, so neither may carry over.
    app->queued_group_sends.clear();
    logging::clear_log();
  }
}

// A mint while the era before it is still on the worker, or while that era's
// wraps still wait for the pump, is held; the tick starts it once they are
// out, from that era.
TEST_F(GroupMint, AMintWaitsForTheEraBeforeItAndTheTickStartsItFromThatEra) {
  publish(*m.app);
  const types::Id32 joiner_party = app->contacts[kFriend].identity_key;
  const OtherDevice first{groups::testing::device_key(0x74)};
  const OtherDevice second{groups::testing::device_key(0x75)};
  // With the worker held, the first mint is sure to be unfinished when the second is asked for.
  hold_worker();
  ui::mint_molecule_era(*app, group, ui::MintJoiner{kFriend, {first.bundle(joiner_party)}});
  ui::mint_molecule_era(*app, group, ui::MintJoiner{kFriend, {second.bundle(joiner_party)}});
  EXPECT_EQ(lines_starting("MOLECULE: next era of 6c6c6c6c held").size(), 1u);
  release_hold();
  // Takes the finished job without a full tick, so the state right after the first era becomes
  // pending can be looked at by itself.
  ui::take_molecule_jobs(*app);
  ASSERT_TRUE(chains_in(*app, group).pending);
  const types::PendingEra first_era = *chains_in(*app, group).pending;
  EXPECT_EQ(chains_in(*app, group).era_index, 3u);
  ASSERT_EQ(record.sends.size(), 1u) << "the second joiner's mint waits while the first era's wrap is queued";
  ASSERT_EQ(wrap_rows().size(), 1u);
  // The first era's wrap to M is still queued, so even a full tick must neither cut over nor start
  // the held mint.
  tick();
  EXPECT_EQ(chains_in(*app, group).era_index, 3u);
  EXPECT_EQ(record.sends.size(), 1u);

  app->queued_group_sends.clear();  // the pump posted the wrap
  tick();
  EXPECT_EQ(chains_in(*app, group).era_index, 4u) << "cut over to the era the first joiner holds";
  EXPECT_EQ(*chains_in(*app, group).lane_root, first_era.root);
  // The cut-over shows at once, but the held mint's wraps are sealed on the worker, so it takes
  // further ticks until its send appears.
  ASSERT_TRUE(base::testing::eventually([&] {
    tick();
    return record.sends.size() == 2;
  }));
  const types::FriendshipChains& f = chains_in(*app, group);
  ASSERT_TRUE(f.pending);
  EXPECT_EQ(f.pending->index, 5u);
  const conversation::GroupWrap& w = *record.sends[1].message.group->wrap;
  // Built on era 4, which the first joiner holds, so both joiners end up on one line of eras.
  EXPECT_EQ(w.era, 5u);
  const auto whole =
      groups::open_molecule_wrap(second.secrets, w.bundle, kem_of(*record.sends[1].message.era_keys), w.recipient, 5, w.nonce, w.wrapped);
  ASSERT_TRUE(whole);
  EXPECT_EQ(types::Key32(std::span<const std::uint8_t, 32>(whole->data(), 32)), f.pending->root);
  EXPECT_TRUE(app->held_mints.empty());
}

// Without a root, history key, roster or identity key no era is made. Having nobody to wrap to is
// no obstacle: the era still becomes pending with zero wraps.
TEST_F(GroupMint, WhatAMintNeedsAndWhatItDoesWithoutWraps) {
  struct Case {
    const char* name;
    std::function<void()> shape;
    bool pending;
    // Null means that the mint must leave no line of its own kind in the log at all.
    const char* line;
  };
  const std::vector<Case> cases = {
      {"no root held", [this] { chains_in(*app, group).lane_root.reset(); }, false,
       "MOLECULE: 6c6c6c6c holds no root here \u2014 cannot mint"},
      {"no history key", [this] { chains_in(*app, group).history_key.reset(); }, false,
       "MOLECULE: 6c6c6c6c holds no root here \u2014 cannot mint"},
      {"no group record", [this] { groups::remove_molecule(app->friendships, group); }, false,
       "MOLECULE: 6c6c6c6c holds no root here \u2014 cannot mint"},
      {"no held roster", [this] { groups::remove_held_roster(app->molecules, group); }, false, nullptr},
      {"no identity key", [this] { app->identity.user_identity_seed.reset(); }, false, nullptr},
      {"nobody else holds a bundle", [this] { publish(*app); }, true,
       "MOLECULE: minted era 4 for 6c6c6c6c \u2014 0 wrap(s) inside, 0 to a joiner"},
      {"a bundle that does not seal",
       [this] {
         groups::BundleRecord b = OtherDevice{groups::testing::device_key(0x76)}.bundle(j_party);
         // Cut to 12 bytes, this part of the key cannot be sealed to. That costs the one device
         // its wrap and is logged, but the era goes ahead.
         b.b_hqc.resize(12);
         roster_in(*app, group).insert_bundle(b);
       },
       true, "MOLECULE: mint 6c6c6c6c era 4 \u2014 wrap to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_vault();
    // The vault was just opened anew, so the application has to be pointed at it before the group
    // is set up again.
    app->storage = h.vault;
    logging::clear_log();
    join_group(*app);
    // Comes after the group is joined, because each shape takes away or adds to what joining put
    // there.
    c.shape();
    ui::mint_molecule_era(*app, group);
    finish_jobs(*app);
    // Looked up as a pointer because one case removes the group's record altogether.
    const types::FriendshipChains* chains = ui::chains_of_friendship(*app, group);
    EXPECT_EQ(chains != nullptr && chains->pending.has_value(), c.pending);
    EXPECT_TRUE(wrap_rows().empty());
    if (c.line != nullptr) {
      EXPECT_EQ(lines_starting(c.line).size(), 1u);
    } else {
      EXPECT_TRUE(lines_starting("MOLECULE:").empty());
    }
  }
}

TEST_F(GroupMint, AMintWhoseGroupCutOverMeanwhileIsDropped) {
  publish(*m.app);
  hold_worker();
  ui::mint_molecule_era(*app, group);
  // The job was started to make era 4 out of era 3. With 4 already in force, its result would put
  // a second era under that number.
  chains_in(*app, group).era_index = 4;  // another era came in first
  release_hold();
  ui::take_molecule_jobs(*app);
  // Dropped as a whole: neither the pending era nor the wrap to M may appear, or members would
  // receive a secret for an era F does not hold.
  EXPECT_FALSE(chains_in(*app, group).pending);
  EXPECT_TRUE(wrap_rows().empty());
  EXPECT_EQ(lines_starting("MOLECULE: mint 6c6c6c6c era 4 \u2014 the group moved on before its wraps were sealed; dropped")
                .size(),
            1u);
}

// Left while the wraps were sealed: nothing of the mint is applied, its job
// is no longer counted, and the next mint of the group is not held for it.
TEST_F(GroupMint, AMintOfAGroupLeftWhileItWasSealedIsDropped) {
  // Two ways of being out of a group: by a leave record, with the roster still there, and with
  // both chains and roster gone. The job has to notice either.
  struct Case {
    const char* name;
    void (*leave)(ui::QorvatApp&, const types::Id32&);
  };
  const Case cases[] = {
      {"leave record posted, the others remain",
       [](ui::QorvatApp& a, const types::Id32& g) { ASSERT_TRUE(qorvat::app::leave_molecule(a, g)); }},
      {"group no longer held",
       [](ui::QorvatApp& a, const types::Id32& g) {
         qorvat::app::delete_molecule_chains(a, g);
         std::erase_if(a.molecules, [&](const groups::MoleculeRoster& r) { return r.molecule_id == g; });
       }},
  };
  publish(*m.app);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before left the group or removed it, so the tables are emptied and the group joined
    // again.
    app->molecules.clear();
    app->friendships.clear();
    app->queued_group_sends.clear();
    join_group(*app);
    logging::clear_log();
    hold_worker();
    ui::mint_molecule_era(*app, group);
    // Happens after the job has started and before its result is taken, the one interval this test
    // is about.
    c.leave(*app, group);
    release_hold();
    ui::take_molecule_jobs(*app);
    const types::FriendshipChains* chains = ui::chains_of_friendship(*app, group);
    EXPECT_FALSE(chains != nullptr && chains->pending);
    EXPECT_TRUE(wrap_rows().empty());
    // A job that stayed counted here would make later mints of the group wait for it.
    EXPECT_TRUE(app->mint_jobs.empty());
    EXPECT_TRUE(app->held_mints.empty());
    EXPECT_EQ(lines_starting("MOLECULE: mint 6c6c6c6c era 4 \u2014 we left the group before its wraps were sealed; "
                             "dropped")
                  .size(),
              1u);
    EXPECT_TRUE(lines_starting("MOLECULE: minted era").empty());
  }
}

// A from-genesis answer is sealed on the seal worker: nothing leaves before
// the tick takes it, and then only from the era it was sealed in while that
// era is still in force and the joiner still a contact.
TEST_F(GroupMint, AnAnswerSealedOnTheWorkerLeavesFromTheEraStillInForce) {
  // What changes between the start of the answer and the moment its wraps are taken.
  enum class Meanwhile { nothing, era_moved_on, joiner_deleted, group_left };
  struct Case {
    const char* name;
    Meanwhile meanwhile;
    std::size_t frames;  // after the answer is taken, and started again if held
    const char* line;
  };
  const Case cases[] = {
      {"nothing changed", Meanwhile::nothing, 1, "MOLECULE: wrap (era 3) for device"},
      {"the group moved to another era", Meanwhile::era_moved_on, 1,
       "MOLECULE: answer for 6c6c6c6c era 3 \u2014 the group moved on before its wraps were sealed; held again"},
      {"the joiner deleted", Meanwhile::joiner_deleted, 0,
       "MOLECULE: held answer for 6c6c6c6c dropped \u2014 the joiner is no longer a contact"},
      {"the group left", Meanwhile::group_left, 0,
       "MOLECULE: mint 6c6c6c6c era 3 \u2014 we left the group before its wraps were sealed; dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases delete a contact or leave the group, so the whole fixture is rebuilt for each;
    // nothing taken from the old application may be used after this.
    TearDown();
    SetUp();
    OtherDevice joiner{groups::testing::device_key(0x74)};
    const types::Id32 joiner_party = app->contacts[kFriend].identity_key;
    record.sends.clear();
    logging::clear_log();
    hold_worker();
    // Hands over the era in force, here 3, and mints no new one, unlike `mint_molecule_era` with a
    // joiner.
    ui::serve_molecule_era(*app, group, ui::MintJoiner{kFriend, {joiner.bundle(joiner_party)}});
    const types::Key32 next_root(std::span<const std::uint8_t, 32>(filled(0xD1)));
    switch (c.meanwhile) {
      case Meanwhile::nothing: break;
      case Meanwhile::era_moved_on: {
        types::FriendshipChains& k = chains_in(*app, group);
        // Number and root change together, so a wrap sealed from era 3 can be told from one sealed
        // again by both.
        k.era_index = 4;
        k.lane_root = next_root;
        break;
      }
      // The answer names its joiner by contact index, which after this erase no longer stands for
      // that friend.
      case Meanwhile::joiner_deleted: app->contacts.erase(app->contacts.begin() + kFriend); break;
      case Meanwhile::group_left: ASSERT_TRUE(qorvat::app::leave_molecule(*app, group)); break;
    }
    release_hold();
    EXPECT_TRUE(record.sends.empty()) << "nothing leaves before the tick takes the wraps";
    ui::take_molecule_jobs(*app);
    EXPECT_EQ(lines_starting(c.line).size(), 1u);
    // Matters when the era moved on: the first result was held again, so a second round of sealing
    // has to run before its frame is sent. The other cases have nothing left to do.
    finish_jobs(*app);  // an answer held again is sealed from the era now held
    ASSERT_EQ(record.sends.size(), c.frames);
    EXPECT_TRUE(app->mint_jobs.empty());
    EXPECT_TRUE(app->held_mints.empty());
    // One entry for each answer that really left; an answer dropped or held again must not be
    // recorded as served.
    EXPECT_EQ(app->eras_served_whole.size(), c.frames);
    // With no frame sent there is nothing to open, and the index below would be out of range.
    if (c.frames == 0) continue;
    const ui::ChatMessage& frame = record.sends[0].message;
    const conversation::GroupWrap& w = *frame.group->wrap;
    const std::uint64_t era = c.meanwhile == Meanwhile::era_moved_on ? 4 : 3;
    // When the group moved on, the joiner must get era 4 with the new root; era 3's root would
    // leave it behind the members.
    const types::Key32 in_force = c.meanwhile == Meanwhile::era_moved_on ? next_root : root;
    EXPECT_EQ(w.era, era);
    EXPECT_EQ(w.recipient, joiner.key.public_key());
    const auto whole =
        groups::open_molecule_wrap(joiner.secrets, w.bundle, kem_of(*frame.era_keys), w.recipient, era, w.nonce, w.wrapped);
    ASSERT_TRUE(whole);
    EXPECT_EQ(types::Key32(std::span<const std::uint8_t, 32>(whole->data(), 32)), in_force);
    EXPECT_EQ(app->eras_served_whole[0].root, in_force);
  }
}

TEST_F(GroupMint, TheEraOwnerMintsOnTheCadenceAndNobodyElse) {
  // F's party may sort anywhere among the three; the owner is the first standing.
  std::vector<types::Id32> parties{f_party, m_party, j_party};
  // The owner is the smallest party in byte order. Sorting here keeps the test independent of
  // which of the three that happens to be.
  std::ranges::sort(parties);
  for (ui::QorvatApp* a : {app.get(), m.app.get(), j.app.get()}) {
    // The three applications write to one log, so it is emptied before each turn; otherwise the
    // owner's line would be counted for those after it.
    logging::clear_log();
    ui::on_group_cadence(*a, group);
    const bool owner = party_of(*a) == parties.front();
    EXPECT_EQ(lines_starting("MOLECULE: cadence reached in 6c6c6c6c \u2014 minting the next era").size(), owner ? 1u : 0u);
    // Run for the others as well, so that a mint one of them started by mistake would have time to
    // show as a pending era.
    finish_jobs(*a);
    EXPECT_EQ(chains_in(*a, group).pending.has_value(), owner);
  }
}

}  // namespace
}  // namespace qorvat::testing
