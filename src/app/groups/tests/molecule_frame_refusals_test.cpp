// Every refusal of the molecule frame handling, from one table of frames B
// hands A: each logs its one line (or none) and leaves A's groups, offers,
// queued rows and sends as they were.

#include <gtest/gtest.h>

#include "group_flow_fixture.hpp"
#include "qorvat/groups/era_wraps.hpp"

namespace qorvat::testing {
namespace {

using conversation::MoleculeFrameKind;

// One frame as B would hand it over. The flag picks the conversation it lands in, and a payload
// stays empty unless the case sets it, so leaving one out is itself a case. The table fills these
// fields by position, so their order matters.
struct Frame {
  MoleculeFrameKind kind{};
  bool inside = false;
  std::optional<base::Bytes> records;
  std::optional<conversation::GroupWrap> wrap;
  std::optional<conversation::EraKeyMaterial> keys;
};

class MoleculeFrameRefusals : public GroupFlowTest {
 protected:
  void SetUp() override {
    // The base fixture has to run first, since the parties that found the two groups come from it.
    // A ends up holding the roster of the first group only.
    GroupFlowTest::SetUp();
    g = *found(a, "Book club");
    other = *found(c, "Elsewhere");
    // A holds a group conversation for a group whose roster it never held.
    a.app->conversations.push_back(groups::new_group_conversation(other, {}));
  }

  std::string hex(const types::Id32& id) const { return base::to_hex(base::ByteView(id).first(4)); }
  std::string b_id() const { return hex(contact_of(b).id); }
  const primitives::Ed25519KeyPair& b_key() const { return b.app->services->device_keys()->ed25519(); }

  base::Bytes doc(const types::Id32& group, const groups::RosterRecords& r) {
    return *groups::encode_molecule_roster(group, r);
  }
  // The record names B's party whatever key is passed, which lets a case pair B's identity with a
  // signature that no device of B made.
  groups::MemberRecord b_member(const primitives::Ed25519KeyPair& key) const {
    return groups::make_member_record(b.party, filled(0x50), "B", {}, a.party, key, 10);
  }
  // With the bundle this is a complete join from B. Without it the member record alone gets past
  // the membership and signature checks, and the join stops at the bundle check.
  base::Bytes b_join(const types::Id32& group, bool with_bundle) {
    groups::RosterRecords r;
    r.insert_member(b_member(b_key()));
    if (with_bundle) r.insert_bundle(groups::make_bundle_record(b.party, 0, b_material, b_key(), 10));
    return doc(group, r);
  }
  // A wrap to A's device under A's founding bundle.
  std::pair<conversation::GroupWrap, conversation::EraKeyMaterial> wrap_to_a(std::uint64_t era, std::size_t bytes) {
    // The wrap is sealed to the first bundle in A's roster, so it opens for A unless a case spoils
    // a field; callers vary the era and the payload length.
    const groups::BundleRecord& bundle = roster(a, g).bundles.begin()->second;
    const types::Id32 salt = filled(0x5A);
    auto w = groups::seal_molecule_wrap(groups::bundle_public_keys(bundle), bundle.b_set, a.device, era, salt,
                                        base::Bytes(bytes, 0x44));
    EXPECT_TRUE(w);
    // The digest must come from the very bundle the wrap was sealed under, or the wrap would name
    // a bundle that cannot open it.
    const types::Id32 digest = groups::molecule_bundle_digest(groups::bundle_public_keys(bundle));
    return {conversation::GroupWrap{a.device, digest, era, filled(0x4C), salt, std::move(w->sealed)},
            conversation::EraKeyMaterial{w->kem.mlkem, w->kem.x25519, w->kem.hqc}};
  }

  void hand(const Frame& f) {
    // The handler gets only pointers to this block and to the keys in the frame; both stay alive
    // until the worker's job has been taken at the end of this function.
    conversation::GroupBlock block{b.party, {}, f.records, f.wrap};
    std::size_t conv = 0;
    if (f.inside) {
      // Inside means A's conversation for g, whatever group the payload names. The case with
      // another group's records relies on that mismatch.
      conv = *ui::find_conversation_by_token(a.app->conversations, g);
    } else {
      conv = static_cast<std::size_t>(ui::materialize_conversation(*a.app, contact_in(a, b)) - a.app->conversations.data());
    }
    ui::on_molecule_frame(*a.app, ui::MoleculeFrameIn{.contact = contact_in(a, b),
                                                      .conversation = conv,
                                                      .kind = f.kind,
                                                      .frame = &block,
                                                      .era_keys = f.keys ? &*f.keys : nullptr,
                                                      .row_time = 7});
    finish_jobs(*a.app);  // the tick that takes an era wrap opened on the seal worker
  }

  types::Id32 g{}, other{};
  types::EraEphemeral b_material = crypto::clutch::generate_era_ephemerals(0, 0);
};

TEST_F(MoleculeFrameRefusals, EachRefusalLogsItsLineAndChangesNothing) {
  const base::Bytes junk{1, 2, 3};
  // A copy of a valid roster with the genesis taken out: it still encodes and reads back, so the
  // refusal comes from the missing genesis and not from the read.
  groups::RosterRecords no_genesis = roster(a, g);
  no_genesis.genesis.reset();
  groups::RosterRecords c_member;
  c_member.insert_member(roster(c, other).members.begin()->second);
  // B's party under a member record signed by a key that is not one of B's devices.
  groups::RosterRecords foreign;
  foreign.insert_member(b_member(groups::testing::device_key(0x99)));
  // Era 1 is the next one after the 0 that A holds, so this wrap is the sound one; the copies
  // below each spoil one field and go out with the same keys.
  const auto [wrap1, keys1] = wrap_to_a(1, 32);
  conversation::GroupWrap elsewhere = wrap1;
  elsewhere.recipient = filled(0x98);
  // Only the sealed bytes change. Recipient and digest still match, so A has to try the opening
  // before it can refuse.
  conversation::GroupWrap broken = wrap1;
  broken.wrapped = base::SecretBytes(72, 0x11);
  // Era 2 skips era 1 while A holds 0, so the refusal rests on the era number and not on the seal.
  const auto [wrap_far, keys_far] = wrap_to_a(2, 32);
  // The era is right here and the 64-byte payload is what differs, yet the expected line is the
  // one for a wrong era.
  const auto [wrap_whole, keys_whole] = wrap_to_a(1, 64);
  const std::string b4 = b_id(), g4 = hex(g), o4 = hex(other);

  // Matching by the start is for the unreadable payloads, whose lines end in the text of the read
  // error.
  struct Case {
    const char* name;
    Frame frame;
    std::string line;  // the whole line, or its start when `prefix`; empty: no line at all
    bool prefix = false;
  };
  // One A serves the whole table with no reset between cases, so a case that left something behind
  // would disturb those after it. To reach a late refusal a case must satisfy the earlier checks,
  // which is why the join that was never offered is otherwise complete.
  const std::vector<Case> cases = {
      {"offer inside", {MoleculeFrameKind::Offer, true, doc(g, roster(a, g))},
       "MOLECULE: Offer row from " + b4 + " landed inside a group conversation \u2014 ignored"},
      {"join inside", {MoleculeFrameKind::Join, true, b_join(g, true)},
       "MOLECULE: Join row from " + b4 + " landed inside a group conversation \u2014 ignored"},
      {"records outside", {MoleculeFrameKind::Records, false, doc(g, roster(a, g))},
       "MOLECULE: Records row from " + b4 + " landed outside a group conversation \u2014 ignored"},
      {"offer without payload", {MoleculeFrameKind::Offer, false},
       "MOLECULE: offer from " + b4 + " without a roster snapshot \u2014 refused"},
      {"offer unreadable", {MoleculeFrameKind::Offer, false, junk},
       "MOLECULE: offer snapshot from " + b4 + " failed verified read: ", true},
      {"offer without genesis", {MoleculeFrameKind::Offer, false, doc(g, no_genesis)},
       "MOLECULE: offer from " + b4 + " for " + g4 + " carries no verifiable genesis \u2014 refused"},
      {"offer of a sponsor not standing", {MoleculeFrameKind::Offer, false, doc(other, roster(c, other))},
       "MOLECULE: offer from " + b4 + " for " + o4 +
           " \u2014 the sponsor is not standing in its own snapshot; refused"},
      {"join without payload", {MoleculeFrameKind::Join, false},
       "MOLECULE: join from " + b4 + " without records \u2014 ignored"},
      {"join unreadable", {MoleculeFrameKind::Join, false, junk},
       "MOLECULE: join records from " + b4 + " failed verified read: ", true},
      {"join of an unheld group", {MoleculeFrameKind::Join, false, b_join(filled(0x77), true)},
       "MOLECULE: join from " + b4 + " for " + hex(filled(0x77)) + " \u2014 we do not hold that group; ignored"},
      {"join without the sender's member record", {MoleculeFrameKind::Join, false, doc(g, c_member)},
       "MOLECULE: join from " + b4 + " carries no member record for the sender \u2014 ignored"},
      {"join signed by another device", {MoleculeFrameKind::Join, false, doc(g, foreign)},
       "MOLECULE: join from " + b4 + " \u2014 member record not signed by one of their folded devices; ignored"},
      {"join without a bundle", {MoleculeFrameKind::Join, false, b_join(g, false)},
       "MOLECULE: join from " + b4 + " carries no verifiable bundle \u2014 ignored"},
      {"join never offered", {MoleculeFrameKind::Join, false, b_join(g, true)},
       "MOLECULE: join from " + b4 + " for " + g4 + " \u2014 not offered from this device; ignored"},
      {"records without payload", {MoleculeFrameKind::Records, true},
       "MOLECULE: records row from " + b4 + " without a payload \u2014 ignored"},
      {"records unreadable", {MoleculeFrameKind::Records, true, junk},
       "MOLECULE: records payload from " + b4 + " failed verified read: ", true},
      {"records of another group", {MoleculeFrameKind::Records, true, doc(other, roster(c, other))},
       "MOLECULE: records payload names " + o4 + " but landed in " + g4 + " \u2014 ignored"},
      {"era wrap for another device", {MoleculeFrameKind::Wrap, true, std::nullopt, elsewhere, keys1}, ""},
      {"era wrap that does not open", {MoleculeFrameKind::Wrap, true, std::nullopt, broken, keys1},
       "MOLECULE: wrap for era 1 in " + g4 + " does not open against our bundle \u2014 ignored"},
      {"era wrap two eras ahead", {MoleculeFrameKind::Wrap, true, std::nullopt, wrap_far, keys_far},
       "MOLECULE: wrap for era 2 in " + g4 +
           " while we hold 0 \u2014 not the next era; ignored (re-serve carries the one we need)"},
      {"era wrap of 64 bytes", {MoleculeFrameKind::Wrap, true, std::nullopt, wrap_whole, keys_whole},
       "MOLECULE: wrap for era 1 in " + g4 +
           " while we hold 0 \u2014 not the next era; ignored (re-serve carries the one we need)"},
      {"join wrap without its fields", {MoleculeFrameKind::Wrap, false, std::nullopt, wrap1, std::nullopt},
       "MOLECULE: wrap from " + b4 + " without its typed fields \u2014 ignored"},
      {"join wrap without an offer", {MoleculeFrameKind::Wrap, false, std::nullopt, wrap1, keys1},
       "MOLECULE: wrap from " + b4 + " but no parked offer from them \u2014 ignored"},
  };
  // Copied before the first case, so each case is compared with the starting state and not with
  // what the case before it left.
  const std::vector<groups::MoleculeRoster> rosters = a.app->molecules;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    logging::clear_log();
    hand(k.frame);
    const std::vector<std::string> lines = lines_starting("MOLECULE:");
    if (k.line.empty()) {
      // The text after the check is evaluated only when the check fails, and then there is a front
      // line to show.
      EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
      // This has to stop the test on failure, because the first line is read next and an empty
      // list has none.
      ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? std::string() : lines.front());
      if (k.prefix) {
        EXPECT_TRUE(lines[0].starts_with(k.line)) << lines[0];
      } else {
        EXPECT_EQ(lines[0], k.line);
      }
    }
    EXPECT_EQ(a.app->molecules.size(), rosters.size());
    EXPECT_EQ(a.app->molecules.front().records, rosters.front().records);
    EXPECT_TRUE(a.app->bond_offers.empty());
    EXPECT_TRUE(a.app->queued_group_sends.empty());
    EXPECT_TRUE(a.sent.empty());
    // A refused era wrap must leave no pending era behind, not even one that was sealed correctly,
    // such as the wrap for era 2.
    EXPECT_FALSE(chains(a, g)->pending);
  }
}

TEST_F(MoleculeFrameRefusals, RecordsForAGroupConversationWhoseRosterIsNotHeldAreIgnored) {
  const auto conv = ui::find_conversation_by_token(a.app->conversations, other);
  ASSERT_TRUE(conv);
  const base::Bytes payload = doc(other, roster(c, other));
  conversation::GroupBlock block{b.party, {}, payload, std::nullopt};
  logging::clear_log();
  // The hand() helper is bypassed because its inside flag stands for g; this test needs the
  // conversation that SetUp gave A for the other group.
  ui::on_molecule_frame(*a.app, ui::MoleculeFrameIn{.contact = contact_in(a, b),
                                                    .conversation = *conv,
                                                    .kind = MoleculeFrameKind::Records,
                                                    .frame = &block,
                                                    .row_time = 7});
  EXPECT_EQ(lines_starting("MOLECULE:"),
            std::vector<std::string>{"MOLECULE: records for unheld group " + hex(other) + " \u2014 ignored"});
  EXPECT_FALSE(holds_roster(a, other));
}

TEST_F(MoleculeFrameRefusals, AJoinWhenWeNoLongerStandCannotBeVouchedFor) {
  // Noting the offer gets the join past the refusal for joins that were never offered, so the
  // standing check is the one that decides.
  ui::note_molecule_offer(*a.app, g, b.party, 3);
  groups::RosterRecords& r = roster(a, g);
  // The leave goes straight into A's held records with a counter one above that of A's member
  // record, so that it counts as the later of the two: a member record at 4 gets a leave at 5.
  r.insert_leave(groups::LeaveRecord{a.party, r.members.at(a.party).m_osc + 1, {}, a.device});
  logging::clear_log();
  hand(Frame{MoleculeFrameKind::Join, false, b_join(g, true)});
  EXPECT_EQ(lines_starting("MOLECULE:"), std::vector<std::string>{"MOLECULE: join from " + b_id() + " for " + hex(g) +
                                                                   " \u2014 we are not standing; cannot vouch"});
  EXPECT_EQ(ui::molecule_local_of(*a.app, g).offered.size(), 1u) << "the offer is kept for a later Join";
}

}  // namespace
}  // namespace qorvat::testing
