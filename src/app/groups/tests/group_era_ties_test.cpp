// Who mints a group's next era, across three applications of one group: the
// era owner mints for a departure whoever's records caused it, once; and two
// eras of one number (a join answered by one member while the era owner mints
// for a departure) end in the one whose minting device is lower, pending or
// already in force, our rows sent under the dropped one queued again.

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>

#include "base/encoding.hpp"
#include "group_keys_fixture.hpp"
#include "qorvat/conversation/control_value.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qorvat/groups/era_wraps.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/app/messaging/inbound_frame.hpp"
#include "qorvat/app/groups/era_mint.hpp"
#include "qorvat/app/groups/frame_handling.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using conversation::MoleculeFrameKind;
using ui::QorvatApp;
using ui::QueuedGroupSend;

class GroupEraOwners : public GroupKeysTest {
 protected:
  std::vector<QorvatApp*> apps() { return {app.get(), m.app.get(), j.app.get()}; }
  std::vector<QorvatApp*> by(types::Id32 (*key)(QorvatApp&)) {
    std::vector<QorvatApp*> out = apps();
    std::ranges::sort(out, {}, [key](QorvatApp* a) { return key(*a); });
    return out;
  }
  static types::Id32 device_id(QorvatApp& a) { return device_of(a); }

  // Every application back at era 3 with the group's keys, nothing pending or queued.
  void back_to_era_3() {
    for (QorvatApp* a : apps()) {
      types::FriendshipChains& k = chains_in(*a, group);
      k.pending.reset();
      k.retired.reset();
      k.lane_root = root;
      k.history_key = history;
      k.era_index = 3;
      k.pending_rows.clear();
      a->queued_group_sends.clear();
      a->own_pending_eras.clear();
      a->era_minters.clear();
      a->held_mints.clear();
    }
    logging::clear_log();
  }

  // `a` publishes its bundle and every other application's roster holds it.
  void publish_everywhere(QorvatApp& a) {
    ui::save_molecule_state(a, group);
    finish_jobs(a);
    const groups::BundleRecord b = *groups::newest_bundle_for_device(roster_in(a, group), device_of(a));
    for (QorvatApp* other : apps()) {
      if (other != &a) roster_in(*other, group).insert_bundle(b);
    }
  }

  // One frame landing in `to`'s group conversation, signed by `signer`.
  void land(QorvatApp& to, MoleculeFrameKind kind, const conversation::GroupBlock& block,
            const conversation::EraKeyMaterial* keys, const std::optional<types::Id32>& signer) {
    const auto conv = ui::find_conversation_by_token(to.conversations, group);
    ASSERT_TRUE(conv);
    ui::on_molecule_frame(to, ui::MoleculeFrameIn{.contact = to.contacts.size(),
                                                  .conversation = *conv,
                                                  .kind = kind,
                                                  .frame = &block,
                                                  .era_keys = keys,
                                                  .row_time = 1,
                                                  .signer = signer});
  }
  void land_records(QorvatApp& to, const groups::RosterRecords& records, const types::Id32& signer) {
    auto document = groups::encode_molecule_roster(group, records, clock);
    ASSERT_TRUE(document);
    conversation::GroupBlock block;
    block.records = std::move(*document);
    land(to, MoleculeFrameKind::Records, block, nullptr, signer);
  }

  // A mint of `minter` taken from its worker: its wrap to `to`'s device and the era it holds pending.
  struct Minted {
    QueuedGroupSend wrap;
    types::PendingEra era;
  };
  Minted mint(QorvatApp& minter, QorvatApp& to) {
    ui::mint_molecule_era(minter, group);
    finish_jobs(minter);
    Minted out;
    const auto row = std::ranges::find_if(minter.queued_group_sends, [&](const QueuedGroupSend& s) {
      return s.message.group && s.message.group->wrap && s.message.group->wrap->recipient == device_of(to);
    });
    EXPECT_NE(row, minter.queued_group_sends.end());
    if (row != minter.queued_group_sends.end()) out.wrap = *row;
    EXPECT_TRUE(chains_in(minter, group).pending);
    if (chains_in(minter, group).pending) out.era = *chains_in(minter, group).pending;
    return out;
  }
  // The wrap opens on `to`'s seal worker; `taken`: the tick takes it then.
  void hand_wrap(QorvatApp& to, const Minted& m, QorvatApp& minter, bool taken = true) {
    land(to, MoleculeFrameKind::Wrap, *m.wrap.message.group, &*m.wrap.message.era_keys, device_of(minter));
    if (taken) finish_jobs(to);
  }

  // The three devices in byte order, each one's records published to all.
  struct ByDevice {
    QorvatApp& lo;
    QorvatApp& mid;
    QorvatApp& hi;
  };
  ByDevice published_by_device() {
    const std::vector<QorvatApp*> d = by(&device_id);
    for (QorvatApp* a : d) publish_everywhere(*a);
    return {*d[0], *d[1], *d[2]};
  }
  // Era 3 again, then two eras 4 minted for `to` by `first` and by `second`
  // (a device's second mint replaces its first in its queue), the first's
  // wrap handed to `to`.
  std::pair<Minted, Minted> two_eras_4(QorvatApp& first, QorvatApp& second, QorvatApp& to) {
    back_to_era_3();
    Minted one = mint(first, to);
    if (&first == &second) first.queued_group_sends.clear();
    Minted other = mint(second, to);
    hand_wrap(to, one, first);
    return {std::move(one), std::move(other)};
  }

  // J again under a device lower than the other two, so that its eras are
  // the ones kept; every application holds the group again, each one's
  // records published to all.
  void j_below_the_others() {
    for (std::uint8_t seed = 0x01; device_of(*j.app) > device_of(*app) || device_of(*j.app) > device_of(*m.app); ++seed) {
      ASSERT_LT(seed, 0x60) << "no lower device found";
      j = member_app(seed);
    }
    j_party = party_of(*j.app);
    for (QorvatApp* a : apps()) {
      groups::remove_held_roster(a->molecules, group);
      groups::remove_molecule(a->friendships, group);
      std::erase_if(a->conversations, [&](const conversation::Conversation& c) { return c.token == group; });
      join_group(*a);
    }
    for (QorvatApp* a : apps()) publish_everywhere(*a);
  }
  // The whole era a joiner's wrap `frame` carries, opened with `joiner`'s secrets.
  static std::optional<base::SecretBytes> whole_era(const OtherDevice& joiner, const ui::ChatMessage& frame) {
    const conversation::GroupWrap& w = *frame.group->wrap;
    return groups::open_molecule_wrap(joiner.secrets, w.bundle, kem_of(*frame.era_keys), w.recipient, w.era, w.nonce,
                                      w.wrapped);
  }

  static std::size_t kept_lines() {
    return log_lines_starting("MOLECULE: wrap for era 4 in 6c6c6c6c minted by").size();
  }

  // `voucher`'s signed withdrawal of its vouch for `subject`.
  static groups::RosterRecords withdrawal(QorvatApp& voucher, const types::Id32& subject) {
    const primitives::Ed25519KeyPair& key = voucher.services->device_keys()->ed25519();
    groups::VouchRecord v =
        groups::make_vouch_record(party_of(voucher), subject, key, network::process_time_base().now_ticks());
    v.v_withdrawn = true;
    v.v_sig = groups::sign_record_message(key, groups::vouch_record_message(v));
    groups::RosterRecords only;
    only.insert_vouch(v);
    return only;
  }
  // Every application holds the roster `founder` founded, with the other two
  // standing on its vouch and its member record under its device.
  void founded_by(QorvatApp& founder) {
    std::vector<types::Id32> others;
    for (QorvatApp* a : apps()) {
      if (a != &founder) others.push_back(party_of(*a));
    }
    for (QorvatApp* a : apps()) {
      groups::remove_held_roster(a->molecules, group);
      groups::MoleculeRoster r = standing_roster(group, party_of(founder), others);
      r.records.members.at(party_of(founder)).m_signer = device_of(founder);
      a->molecules.push_back(std::move(r));
    }
  }
};

// The mend: a departure that this device's own records caused (here its
// withdrawn vouch) minted nowhere when this device was the era owner. The era
// owner of the roster after the departure mints, once: on its own records, or
// on the row that brings them; their row coming back mints nothing more.
TEST_F(GroupEraOwners, TheEraOwnerMintsOnceForADepartureWhoeverCausedIt) {
  struct Case {
    const char* name;
    std::size_t voucher, subject, minter;  // by party order
  };
  const std::vector<Case> cases = {
      {"the owner withdraws its vouch for the last", 0, 2, 0},
      {"the owner withdraws its vouch for the middle", 0, 1, 0},
      {"the middle withdraws its vouch for the last: the owner mints on its row", 1, 2, 0},
      {"the last withdraws its vouch for the owner: the new owner mints on its row", 2, 0, 1},
  };
  const std::vector<QorvatApp*> order = by(&party_of);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    back_to_era_3();
    founded_by(*order[c.voucher]);
    QorvatApp& voucher = *order[c.voucher];
    const types::Id32 subject = party_of(*order[c.subject]);
    const groups::RosterRecords only = withdrawal(voucher, subject);
    ASSERT_TRUE(ui::take_molecule_records(voucher, group, only));
    for (QorvatApp* a : order) {
      if (a != &voucher) land_records(*a, only, device_of(voucher));
    }
    land_records(voucher, only, device_of(voucher));  // its own row, back
    for (QorvatApp* a : order) finish_jobs(*a);
    EXPECT_EQ(log_lines_starting("MOLECULE: minted era 4 for 6c6c6c6c").size(), 1u);
    for (std::size_t i = 0; i < order.size(); ++i) {
      EXPECT_FALSE(groups::is_standing(roster_in(*order[i], group), subject)) << i;
      EXPECT_EQ(chains_in(*order[i], group).pending.has_value(), i == c.minter) << i;
    }
    EXPECT_EQ(log_lines_starting("MOLECULE: " + base::to_hex(base::ByteView(subject).first(4)) + " left 6c6c6c6c")
                  .size(),
              3u)
        << "logged wherever the records or their row changed the roster, the subject's own device included";
  }
}

// Two eras 4, minted by the lowest and the highest device, reach the middle
// one while it holds the first as pending: the lower minter's is kept.
TEST_F(GroupEraOwners, TwoPendingErasOfOneNumberEndInTheLowerMintersOne) {
  auto [lo, mid, hi] = published_by_device();
  struct Case {
    const char* name;
    QorvatApp* first;
    QorvatApp* second;
    bool second_kept;
  };
  const std::vector<Case> cases = {
      {"the lower minter's first", &lo, &hi, false},
      {"the higher minter's first", &hi, &lo, true},
      {"one device's two mints", &hi, &hi, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [first, second] = two_eras_4(*c.first, *c.second, mid);
    ASSERT_TRUE(chains_in(mid, group).pending);
    EXPECT_EQ(chains_in(mid, group).pending->root, first.era.root);
    hand_wrap(mid, second, *c.second);
    const types::FriendshipChains& k = chains_in(mid, group);
    ASSERT_TRUE(k.pending);
    EXPECT_EQ(k.era_index, 3u);
    EXPECT_EQ(k.pending->index, 4u);
    EXPECT_EQ(k.pending->root, c.second_kept ? second.era.root : first.era.root);
    EXPECT_EQ(k.pending->history_key, c.second_kept ? second.era.history_key : first.era.history_key);
    EXPECT_EQ(kept_lines(), c.second_kept ? 0u : 1u);
  }
}

// The same after the middle device cut over to the first era and sent a row
// under it: a lower minter's era takes its place, the era before stays
// retired, and the row is queued again to go out under the kept era.
TEST_F(GroupEraOwners, AnEraInForceGivesWayOnlyToALowerMintersOne) {
  auto [lo, mid, hi] = published_by_device();
  struct Case {
    const char* name;
    QorvatApp* first;
    QorvatApp* second;
    bool replaced;
  };
  const std::vector<Case> cases = {
      {"a lower minter's after the cut-over", &hi, &lo, true},
      {"a higher minter's after the cut-over", &lo, &hi, false},
      {"one device's second era after the cut-over", &hi, &hi, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [first, second] = two_eras_4(*c.first, *c.second, mid);
    types::FriendshipChains& k = chains_in(mid, group);
    ASSERT_TRUE(types::rotate_era(k, network::process_time_base(), clock));
    ASSERT_EQ(*k.lane_root, first.era.root);
    // A row of ours sent under the first era, not yet acknowledged.
    const std::int64_t sent = 7'000 + static_cast<std::int64_t>(&c - cases.data());
    conversation::Conversation& conv = mid.conversations[*ui::find_conversation_by_token(mid.conversations, group)];
    conversation::MessageRow row;
    row.content = "under the first era";
    row.timestamp = sent;
    row.is_outgoing = true;
    conv.rows.push_back(row);
    k.pending_rows.push_back(types::PendingRow{.orven_time = sent});
    // And a Records row of ours under the first era.
    groups::RosterRecords ours;
    ours.insert_member(groups::MemberRecord{.m_party = party_of(mid), .m_osc = sent});
    const base::Bytes document = *groups::encode_molecule_roster(group, ours);
    types::PendingRow records_row{.orven_time = sent + 1};
    records_row.ident = *conversation::build_message_package(
        conversation::ParsedPackage{.group = conversation::GroupBlock{.sender = party_of(mid), .records = document},
                                    .control = conversation::molecule_frame_control(MoleculeFrameKind::Records)},
        {}, sent + 1);
    k.pending_rows.push_back(std::move(records_row));
    mid.queued_group_sends.clear();

    hand_wrap(mid, second, *c.second);
    const types::FriendshipChains& after = chains_in(mid, group);
    EXPECT_EQ(after.era_index, 4u);
    EXPECT_FALSE(after.pending);
    ASSERT_TRUE(after.lane_root);
    const auto requeued = std::ranges::count_if(mid.queued_group_sends, [&](const QueuedGroupSend& s) {
      return s.message.timestamp == sent && s.message.body == "under the first era";
    });
    const auto records_requeued = std::ranges::count_if(mid.queued_group_sends, [&](const QueuedGroupSend& s) {
      return s.message.timestamp == sent + 1 && s.message.group && s.message.group->records == document;
    });
    if (c.replaced) {
      EXPECT_EQ(*after.lane_root, second.era.root);
      EXPECT_EQ(after.history_key, second.era.history_key);
      ASSERT_TRUE(after.retired);
      EXPECT_EQ(after.retired->index, 3u);
      EXPECT_EQ(after.retired->root, root) << "the era both came from stays retired";
      EXPECT_TRUE(after.pending_rows.empty());
      EXPECT_EQ(requeued, 1) << "sent again under the kept era";
      EXPECT_EQ(records_requeued, 1) << "our records go again under the kept era";
      EXPECT_EQ(kept_lines(), 0u);
    } else {
      EXPECT_EQ(*after.lane_root, first.era.root);
      EXPECT_EQ(after.pending_rows.size(), 2u);
      EXPECT_EQ(requeued, 0);
      EXPECT_EQ(records_requeued, 0);
      EXPECT_GE(log_lines_starting("MOLECULE: wrap for era 4 in 6c6c6c6c").size(), 1u);
    }
    conv.rows.pop_back();
  }
}

// A minter whose own pending era meets another of its number: a lower
// minter's takes its place (its wraps of the dropped era leave the queue);
// a higher one's is ignored. The same when the other era comes in while our
// mint is still being sealed.
TEST_F(GroupEraOwners, OurOwnEraGivesWayOnlyToALowerMintersOne) {
  const std::vector<QorvatApp*> d = by(&device_id);
  for (QorvatApp* a : d) publish_everywhere(*a);
  struct Case {
    const char* name;
    QorvatApp* own;
    QorvatApp* other;
    bool while_sealing;
  };
  const std::vector<Case> cases = {
      {"ours lower, pending", d[0], d[2], false},
      {"theirs lower, pending", d[2], d[0], false},
      {"ours lower, while sealing", d[0], d[2], true},
      {"theirs lower, while sealing", d[2], d[0], true},
  };
  const auto own_wraps = [&](QorvatApp& a) {
    return std::ranges::count_if(a.queued_group_sends, [](const QueuedGroupSend& s) {
      return s.message.group && s.message.group->wrap && s.message.group->wrap->era == 4;
    });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    back_to_era_3();
    QorvatApp& own = *c.own;
    const Minted theirs = mint(*c.other, own);
    const bool ours_kept = device_of(own) < device_of(*c.other);
    if (c.while_sealing) {
      std::latch gate(1);
      ASSERT_TRUE(qorvat::app::post_boxed_job(own.seal_worker, [&gate] { gate.wait(); }));
      ui::mint_molecule_era(own, group);
      hand_wrap(own, theirs, *c.other, false);
      gate.count_down();
      finish_jobs(own);
      EXPECT_EQ(log_lines_starting("MOLECULE: mint 6c6c6c6c era 4 \u2014 the era of that number minted by").size(),
                ours_kept ? 0u : 1u);
    } else {
      ui::mint_molecule_era(own, group);
      finish_jobs(own);
      ASSERT_EQ(own_wraps(own), 2);
      hand_wrap(own, theirs, *c.other);
      EXPECT_EQ(kept_lines(), ours_kept ? 1u : 0u);
    }
    const types::FriendshipChains& k = chains_in(own, group);
    ASSERT_TRUE(k.pending);
    EXPECT_EQ(k.pending->index, 4u);
    EXPECT_EQ(k.pending->root == theirs.era.root, !ours_kept);
    EXPECT_EQ(own_wraps(own), ours_kept ? 2 : 0) << "our wraps go only with our era";
    EXPECT_EQ(own.own_pending_eras.empty(), !ours_kept);
  }
}

// The mend: our era sent whole to a joiner gave way to a lower minter's of its
// number and the joiner kept it for good. The era kept goes to the joiner
// whole once it settles here, whether ours was still pending or in force.
TEST_F(GroupEraOwners, AJoinersWholeEraGivenUpForALowerMintersGoesToTheJoinerWholeAgain) {
  j_below_the_others();
  OtherDevice joiner{groups::testing::device_key(0x76)};
  const types::Id32 joiner_party = app->contacts[kFriend].identity_key;
  struct Case {
    const char* name;
    QorvatApp* other;
    bool in_force;
  };
  const std::vector<Case> cases = {
      {"M's era, ours pending", m.app.get(), false},
      {"M's era, ours in force", m.app.get(), true},
      {"J's era, ours pending", j.app.get(), false},
      {"J's era, ours in force", j.app.get(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    back_to_era_3();
    record.sends.clear();
    ui::mint_molecule_era(*app, group, ui::MintJoiner{kFriend, {joiner.bundle(joiner_party)}});
    finish_jobs(*app);
    ASSERT_EQ(record.sends.size(), 1u) << "our era 4, whole";
    if (c.in_force) {
      ASSERT_TRUE(types::rotate_era(chains_in(*app, group), network::process_time_base(), clock));
    }
    const Minted theirs = mint(*c.other, *app);
    hand_wrap(*app, theirs, *c.other);
    finish_jobs(*app);
    const bool theirs_kept = device_of(*c.other) < device_of(*app);
    EXPECT_EQ(log_lines_starting("MOLECULE: era 4 of 6c6c6c6c we sent whole to a joiner is dropped").size(),
              theirs_kept ? 1u : 0u);
    finish_jobs(*app);  // the answer served again is sealed on the worker
    ASSERT_EQ(record.sends.size(), theirs_kept ? 2u : 1u);
    if (!theirs_kept) continue;
    const types::FriendshipChains& k = chains_in(*app, group);
    ASSERT_TRUE(k.lane_root);
    EXPECT_EQ(*k.lane_root, theirs.era.root) << "cut over to the era kept before serving it";
    const ui::ChatMessage& frame = record.sends[1].message;
    EXPECT_EQ(record.sends[1].contact, kFriend);
    EXPECT_EQ(frame.group->wrap->era, 4u);
    const auto whole = whole_era(joiner, frame);
    ASSERT_TRUE(whole);
    EXPECT_EQ(types::Key32(std::span<const std::uint8_t, 32>(whole->data(), 32)), theirs.era.root);
    EXPECT_EQ(types::Key32(std::span<const std::uint8_t, 32>(whole->data() + 32, 32)), theirs.era.history_key);
    EXPECT_TRUE(app->held_mints.empty());
  }
}

// The same for an era in force that we served whole to a joiner (a
// from-genesis answer), when a lower minter's era of its number takes its place.
TEST_F(GroupEraOwners, AnEraInForceServedWholeToAJoinerThatGivesWayGoesToItWholeAgain) {
  j_below_the_others();
  OtherDevice joiner{groups::testing::device_key(0x76)};
  const types::Id32 joiner_party = app->contacts[kFriend].identity_key;
  back_to_era_3();
  // M's era 4 comes into force here, and a joiner is served it whole.
  const Minted ms = mint(*m.app, *app);
  hand_wrap(*app, ms, *m.app);
  ASSERT_TRUE(types::rotate_era(chains_in(*app, group), network::process_time_base(), clock));
  record.sends.clear();
  ui::serve_molecule_era(*app, group, ui::MintJoiner{kFriend, {joiner.bundle(joiner_party)}});
  finish_jobs(*app);
  ASSERT_EQ(record.sends.size(), 1u);
  // J's era 4, from the era both came from, takes its place.
  const Minted js = mint(*j.app, *app);
  hand_wrap(*app, js, *j.app);
  ASSERT_EQ(*chains_in(*app, group).lane_root, js.era.root);
  finish_jobs(*app);
  EXPECT_EQ(log_lines_starting("MOLECULE: era 4 of 6c6c6c6c we sent whole to a joiner is dropped").size(), 1u);
  finish_jobs(*app);  // the answer served again is sealed on the worker
  ASSERT_EQ(record.sends.size(), 2u);
  const auto whole = whole_era(joiner, record.sends[1].message);
  ASSERT_TRUE(whole);
  EXPECT_EQ(types::Key32(std::span<const std::uint8_t, 32>(whole->data(), 32)), js.era.root);
  EXPECT_EQ(types::Key32(std::span<const std::uint8_t, 32>(whole->data() + 32, 32)), js.era.history_key);
  // Served once; what is kept now is the era the joiner was served last.
  finish_jobs(*app);
  EXPECT_EQ(record.sends.size(), 2u);
  EXPECT_EQ(app->eras_served_whole.size(), 1u);
}

}  // namespace
}  // namespace qorvat::testing
