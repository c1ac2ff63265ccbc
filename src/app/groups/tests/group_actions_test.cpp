// The user's group actions and their edge cases: founding from the typed
// name, offering, binding, leaving, renaming and the local toggles.

#include <gtest/gtest.h>

#include "group_flow_fixture.hpp"
#include "qorvat/groups/molecule_index.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/state/screen.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

// Each test acts through the parties a, b and c of the flow fixture and then checks four things:
// the party's state in memory, what it wrote to its vault, what it sent or queued, and the exact
// log lines. A refused action usually shows only as a log line and the absence of the rest.
class GroupActions : public GroupFlowTest {
 protected:
  // Gives the first four bytes as eight hex digits, the short form the log lines use, so an
  // expected line can be built from an id.
  std::string hex(const types::Id32& id) const { return base::to_hex(base::ByteView(id).first(4)); }
  // The records documents A queued, decoded.
  std::vector<groups::MoleculeRoster> queued_records(FlowApp& p) {
    // Reads the queue of whichever party is passed and leaves it as it is. Sends of other kinds,
    // such as wraps, are skipped. A send of the Records kind must carry a document that decodes,
    // since both are dereferenced without a check.
    std::vector<groups::MoleculeRoster> out;
    for (const ui::QueuedGroupSend& s : p.app->queued_group_sends) {
      if (s.control_kind != static_cast<std::uint8_t>(conversation::MoleculeFrameKind::Records)) continue;
      out.push_back(*groups::decode_molecule_roster(*s.message.group->records));
    }
    return out;
  }
  // A's group with B bound in (from-genesis history: no mint).
  types::Id32 with_b() {
    // The setting has to be in place before the group is founded, because the genesis record takes
    // its history choice from it at that moment.
    a.app->settings.emplace();
    a.app->settings->set(ui::settings_key::history_from_genesis, qxd::QxdType::u6(1), 1);
    const types::Id32 g = *found(a, "Book club");
    bind(b, g);
    return g;
  }
};

// Blank covers more than ASCII spaces and tabs: the third case mixes a tab with multi-byte
// characters and still founds nothing. Only the ends are trimmed, so the double space inside "Book
// club" survives.
TEST_F(GroupActions, ABlankNameFoundsNothingAndTheNameIsTrimmed) {
  struct Case {
    std::string typed;
    std::optional<std::string> title;
  } cases[] = {{"", std::nullopt},
               {"   ", std::nullopt},
               {"\t\xE3\x80\x80\xC2\xA0", std::nullopt},
               {"  Book club \xE2\x80\xA8", "Book club"},
               {"Book  club", "Book  club"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    const auto g = found(a, k.typed);
    // Stops the case on a mismatch, so past this line a founded group also has an expected title
    // and the dereference below holds.
    ASSERT_EQ(g.has_value(), k.title.has_value());
    if (!g) {
      EXPECT_TRUE(a.app->new_atom_mode) << "the founding flag stays set";
      continue;
    }
    EXPECT_EQ(roster(a, *g).genesis->gen_title, *k.title);
  }
}

// Founding fills roster, chains, conversation, local state and vault index in one go, and the
// group id ties them together: it is also the conversation's token and the id the screen opens.
TEST_F(GroupActions, AFoundedGroupHoldsItsFounderAloneAtEraZeroAndOpensItsConversation) {
  a.app->screen = ui::Screen::ready();
  const types::Id32 g = *found(a, "Book club");
  const groups::RosterRecords& r = roster(a, g);
  ASSERT_TRUE(r.genesis);
  EXPECT_EQ(r.genesis->gen_founder, a.party);
  EXPECT_FALSE(r.genesis->gen_from_genesis);
  EXPECT_TRUE(groups::genesis_signature_ok(*r.genesis));
  // The founding name lives in the genesis record. A separate title record exists only after a
  // rename.
  EXPECT_FALSE(r.title);
  ASSERT_EQ(r.members.size(), 1u);
  ASSERT_EQ(r.bundles.size(), 1u);
  const groups::MemberRecord& m = r.members.at(a.party);
  // The founder is its own voucher. The genesis, member and vouch records share one time reading,
  // while the bundle is stamped separately and may be later, hence the weaker comparison for it.
  const groups::VouchRecord& v = r.vouches.begin()->second.front();
  EXPECT_EQ(m.m_osc, r.genesis->gen_osc);
  EXPECT_EQ(v.v_osc, r.genesis->gen_osc);
  EXPECT_EQ(v.v_voucher, v.v_subject);
  EXPECT_GE(r.bundles.begin()->second.b_osc, r.genesis->gen_osc) << "the bundle takes its own reading";
  EXPECT_EQ(m.m_name, "");
  EXPECT_EQ(groups::chain_ids_matching(r), std::vector<types::Id32>{a.party});

  const types::FriendshipChains& k = *chains(a, g);
  EXPECT_EQ(k.era_index, 0u);
  // A founder has its keys at era 0 straight away, unlike a joiner, whose record stays without
  // them until its wrap opens.
  EXPECT_TRUE(k.lane_root && k.history_key);
  ASSERT_EQ(k.kem_sets.size(), 1u);
  // The key set held in the chains must name the very bundle published in the roster. With a
  // different digest, a wrap made for the published bundle would point at a set this device does
  // not list.
  EXPECT_EQ(k.kem_sets[0].bundle_id,
            groups::molecule_bundle_digest(groups::bundle_public_keys(r.bundles.begin()->second)));
  const auto conv = ui::find_conversation_by_token(a.app->conversations, g);
  ASSERT_TRUE(conv);
  EXPECT_TRUE(a.app->conversations[*conv].keyed_by_token);
  EXPECT_EQ(a.app->conversations[*conv].participants, std::vector<types::Id32>{a.party});
  // In these tests phase 0 is a bind under way, 1 a group we are in and 3 one we left.
  EXPECT_EQ(ui::molecule_local_of(*a.app, g).phase, 1);
  EXPECT_EQ(*groups::load_molecule_index(*a.h.vault), std::vector<types::Id32>{g});

  EXPECT_FALSE(a.app->new_atom_mode);
  EXPECT_TRUE(a.app->search_box->text().empty());
  EXPECT_EQ(a.app->open_conversation, g);
  EXPECT_TRUE(a.app->screen.is(ui::ScreenTag::conversation));
  EXPECT_EQ(lines_starting("MOLECULE: atom"),
            std::vector<std::string>{"MOLECULE: atom \"Book club\" (" + hex(g) + ") founded \u2014 from-join history"});
}

// Founding has two halves: the call starts the making of the bundle, and the group appears when
// that job is taken. The typed name and the founding flag are cleared only in the second half.
TEST_F(GroupActions, WhileTheFoundersBundleIsMadeTheNameWaitsAndASecondEnterFoundsNothingMore) {
  a.app->new_atom_mode = true;
  a.app->search_box->replace_text("Club");
  ui::found_molecule(*a.app, a.app->search_box->text());
  // No job has been taken between the two calls, so this one meets a founding still under way and
  // must not start another. The counts of one group, one conversation and one log line below prove
  // it.
  ui::found_molecule(*a.app, a.app->search_box->text());
  EXPECT_TRUE(a.app->molecules.empty()) << "founded once its bundle comes back";
  EXPECT_TRUE(a.app->new_atom_mode);
  EXPECT_EQ(a.app->search_box->text(), "Club");
  finish_jobs(*a.app);
  ASSERT_EQ(a.app->molecules.size(), 1u);
  EXPECT_EQ(a.app->conversations.size(), 1u);
  EXPECT_FALSE(a.app->new_atom_mode);
  EXPECT_TRUE(a.app->search_box->text().empty());
  EXPECT_EQ(lines_starting("MOLECULE: atom").size(), 1u);

  // The identity gone before the bundle came back: nothing is founded.
  a.app->new_atom_mode = true;
  // The second half checks the identity again. The seed is present when the call is made and gone
  // when the job finishes, so the count of groups stays at one and the flag stays set.
  a.app->search_box->replace_text("Later");
  ui::found_molecule(*a.app, a.app->search_box->text());
  a.app->identity.user_identity_seed.reset();
  finish_jobs(*a.app);
  EXPECT_EQ(a.app->molecules.size(), 1u);
  EXPECT_EQ(lines_starting("MOLECULE: atom").size(), 1u);
  EXPECT_TRUE(a.app->new_atom_mode);
}

// The history values 1 and 3 give from-genesis while 2 and an absent setting give from-join, which
// agrees with reading the lowest bit alone. A profile name stored as a number instead of text
// counts as no name.
TEST_F(GroupActions, TheHistorySettingAndTheProfileNameGoIntoTheFirstRecords) {
  struct Case {
    std::optional<qxd::QxdType> history, name;
    bool from_genesis;
    std::string m_name, word;
  } cases[] = {
      {std::nullopt, std::nullopt, false, "", "from-join"},
      {qxd::QxdType::u6(1), qxd::QxdType::x("Ann"), true, "Ann", "from-genesis"},
      {qxd::QxdType::u6(2), qxd::QxdType::u6(3), false, "", "from-join"},
      {qxd::QxdType::u6(3), std::nullopt, true, "", "from-genesis"},
  };
  for (const Case& k : cases) {
    // Fresh settings for each case: without this the third case, whose name is not text, would
    // start with "Ann" still set from the second.
    a.app->settings.emplace();
    if (k.history) a.app->settings->set(ui::settings_key::history_from_genesis, *k.history, 1);
    if (k.name) a.app->settings->set(ui::settings_key::profile_name, *k.name, 1);
    // Needed because the check below takes the first matching line, which would otherwise belong
    // to an earlier case.
    logging::clear_log();
    const types::Id32 g = *found(a, "Club");
    EXPECT_EQ(roster(a, g).genesis->gen_from_genesis, k.from_genesis);
    EXPECT_EQ(roster(a, g).members.at(a.party).m_name, k.m_name);
    EXPECT_EQ(lines_starting("MOLECULE: atom").at(0).ends_with(k.word + " history"), true) << k.word;
  }
}

// The title does not identify a group. Two foundings by one person under one name still differ in
// id, lane root, history key and era lineage, so no key of one opens the other.
TEST_F(GroupActions, TwoGroupsOfOneNameAreTwoGroups) {
  const types::Id32 one = *found(a, "Same");
  const types::Id32 two = *found(a, "Same");
  EXPECT_NE(one, two);
  EXPECT_NE(*chains(a, one)->lane_root, *chains(a, two)->lane_root);
  EXPECT_NE(*chains(a, one)->history_key, *chains(a, two)->history_key);
  EXPECT_NE(chains(a, one)->era_lineage, chains(a, two)->era_lineage);
}

// Here the seed is missing from the start, so the refusal comes without any log line, and the flag
// stays set as it does for a blank name.
TEST_F(GroupActions, FoundingWithoutTheSigningKeysDoesNothing) {
  a.app->identity.user_identity_seed.reset();
  EXPECT_FALSE(found(a, "Club"));
  EXPECT_TRUE(a.app->new_atom_mode);
  EXPECT_TRUE(lines_starting("MOLECULE:").empty());
}

TEST_F(GroupActions, OfferingWritesOneRowAndOnePairPerFriendAndSendsTheSnapshot) {
  const types::Id32 g = *found(a, "Club");
  ui::offer_molecule(*a.app, g, contact_in(a, b));
  // Sets the two offers a second apart, so the check on the stored pair can tell the later
  // timestamp from the first.
  clock.advance(std::chrono::seconds(1));
  ui::offer_molecule(*a.app, g, contact_in(a, b));
  const groups::MoleculeLocal& local = ui::molecule_local_of(*a.app, g);
  ASSERT_EQ(local.offered.size(), 1u) << "one pair per friend";
  ASSERT_EQ(a.sent.size(), 2u);
  EXPECT_EQ(local.offered[0], std::pair(b.party, a.sent[1].second.timestamp)) << "the later offer's time";
  const ui::ChatMessage& m = a.sent[1].second;
  EXPECT_EQ(conversation::molecule_frame_kind(*m.control), conversation::MoleculeFrameKind::Offer);
  EXPECT_EQ(m.group->sender, a.party);
  // An offer carries records only: no woven entries and no wrap, so the friend learns the roster
  // but receives no era keys until it has joined.
  EXPECT_TRUE(m.group->woven.empty());
  EXPECT_FALSE(m.group->wrap);
  EXPECT_EQ(groups::decode_molecule_roster(*m.group->records)->records, roster(a, g));
  std::size_t rows = 0;
  for (const auto& r : ui::materialize_conversation(*a.app, contact_in(a, b))->rows) {
    // Adds one for each row that is outgoing, has no text and carries the Offer control. Each
    // offer leaves its own row, so the two offers give 2, while the noted pair for the friend is
    // overwritten and stays single.
    rows += r.is_outgoing && r.content.empty() && r.control &&
            conversation::molecule_frame_kind(*r.control) == conversation::MoleculeFrameKind::Offer;
  }
  EXPECT_EQ(rows, 2u);
  EXPECT_EQ(lines_starting("MOLECULE: offer for").back(),
            "MOLECULE: offer for " + hex(g) + " sent to " + hex(contact_of(b).id));
}

// Four refusals in turn: a sibling device, a group without a roster, a contact index out of range,
// and a group we no longer stand in. None may send a frame or note a pair, since a noted pair is
// what lets a later Join be answered.
TEST_F(GroupActions, OfferRefusals) {
  const types::Id32 g = *found(a, "Club");
  types::Contact sibling = contact_of(c);
  sibling.sibling = true;
  a.app->contacts.push_back(sibling);
  const std::size_t sib = a.app->contacts.size() - 1;
  ui::offer_molecule(*a.app, g, sib);
  ui::offer_molecule(*a.app, filled(0x66), contact_in(a, b));
  // An index past the end of the contacts is refused silently, which is why the expected list
  // below has three refusals for four calls.
  ui::offer_molecule(*a.app, g, 99);
  // We left (a leave as new as our member record): no longer standing.
  groups::RosterRecords& r = roster(a, g);
  r.insert_leave(groups::LeaveRecord{a.party, r.members.at(a.party).m_osc, {}, a.device});
  ui::offer_molecule(*a.app, g, contact_in(a, b));
  EXPECT_EQ(lines_starting("MOLECULE:"),
            (std::vector<std::string>{"MOLECULE: atom \"Club\" (" + hex(g) + ") founded \u2014 from-join history",
                                      "MOLECULE: a sibling is already every group we are \u2014 offer refused",
                                      "MOLECULE: no roster for " + hex(filled(0x66)) + " \u2014 cannot offer",
                                      "MOLECULE: not standing in " + hex(g) + " \u2014 cannot offer"}));
  EXPECT_TRUE(a.sent.empty());
  EXPECT_TRUE(ui::molecule_local_of(*a.app, g).offered.empty());
}

// The pair is noted even though the send failed. The held frame may still reach the friend later,
// and a Join from a friend with no noted offer is ignored.
TEST_F(GroupActions, AnOfferTheFriendshipCannotCarryIsHeldAndStillNoted) {
  const types::Id32 g = *found(a, "Club");
  a.send_ok = false;
  ui::offer_molecule(*a.app, g, contact_in(a, b));
  EXPECT_EQ(a.app->held_molecule_frames.size(), 1u);
  EXPECT_EQ(ui::molecule_local_of(*a.app, g).offered.size(), 1u);
  EXPECT_EQ(lines_starting("MOLECULE: offer for").back(),
            "MOLECULE: offer for " + hex(g) + " NOT sent \u2014 the next edge retries to " + hex(contact_of(b).id));
}

TEST_F(GroupActions, TheJoinCarriesOurMemberAndBundleAndTheGroupWaitsWithoutKeys) {
  const types::Id32 g = *found(a, "Club");
  ui::offer_molecule(*a.app, g, contact_in(a, b));
  deliver_sent(a);
  ASSERT_EQ(b.app->bond_offers.size(), 1u);
  ui::join_molecule(*b.app, g);
  // While our bundle is made on the seal worker the offer reads "binding…":
  // accepted and phase 0 in memory, nothing sent or stored yet.
  EXPECT_TRUE(b.sent.empty());
  // The group record appears only when the job finishes, so a bind that fails in between has no
  // record to take back.
  EXPECT_EQ(chains(b, g), nullptr);
  EXPECT_TRUE(b.app->bond_offers[0].accepted);
  EXPECT_EQ(ui::molecule_local_of(*b.app, g).phase, 0);
  EXPECT_NE(groups::load_molecule_local(g, *b.h.vault)->phase, 0) << "stored once the Join is made";
  ui::join_molecule(*b.app, g);  // a second press while the bind is made
  finish_jobs(*b.app);
  ASSERT_EQ(b.sent.size(), 1u);
  const ui::ChatMessage& m = b.sent[0].second;
  EXPECT_EQ(conversation::molecule_frame_kind(*m.control), conversation::MoleculeFrameKind::Join);
  // The Join brings only what the joiner can say for itself: its member record, naming the
  // sponsor, and its bundle. It holds no vouch, as that is the sponsor's to give.
  const groups::MoleculeRoster join = *groups::decode_molecule_roster(*m.group->records);
  EXPECT_EQ(join.molecule_id, g);
  EXPECT_FALSE(join.records.genesis);
  EXPECT_FALSE(join.records.title);
  EXPECT_EQ(join.records.members.size(), 1u);
  EXPECT_EQ(join.records.members.begin()->second.m_sponsor, a.party);
  EXPECT_EQ(join.records.bundles.size(), 1u);
  EXPECT_TRUE(join.records.vouches.empty() && join.records.leaves.empty());

  const types::FriendshipChains& k = *chains(b, g);
  EXPECT_EQ(k.era_index, 0u);
  // The record exists with era 0, the group's own id as lineage and one key set, ready to open the
  // sponsor's wrap. The roster is not installed yet either; until then the snapshot stays with the
  // parked offer.
  EXPECT_FALSE(k.lane_root) << "no keys until the wrap opens";
  EXPECT_FALSE(k.history_key);
  EXPECT_EQ(k.era_lineage, g);
  EXPECT_EQ(k.kem_sets.size(), 1u);
  EXPECT_EQ(ui::molecule_local_of(*b.app, g).phase, 0);
  EXPECT_EQ(groups::load_molecule_local(g, *b.h.vault)->phase, 0);
  EXPECT_TRUE(b.app->bond_offers[0].accepted);
  EXPECT_FALSE(holds_roster(b, g));
}

// A bind whose sponsor went while its bundle was made: no Join, the offer
// open again as before the press, and a later press binds.
TEST_F(GroupActions, ABindRefusedWhenItsBundleComesBackIsPutBackAsBeforeThePress) {
  const types::Id32 g = *found(a, "Club");
  ui::offer_molecule(*a.app, g, contact_in(a, b));
  deliver_sent(a);
  ui::join_molecule(*b.app, g);
  // Kept so the sponsor can be put back below. The explicit clear matters, as a moved-from vector
  // is not guaranteed to be empty.
  const std::vector<types::Contact> contacts = std::move(b.app->contacts);
  b.app->contacts.clear();
  finish_jobs(*b.app);
  EXPECT_TRUE(b.sent.empty());
  // The sponsor is looked up again when the bundle comes back, so its loss in between undoes the
  // press: the accepted mark and the local record made for phase 0 are both withdrawn.
  EXPECT_EQ(chains(b, g), nullptr);
  EXPECT_FALSE(b.app->bond_offers[0].accepted);
  EXPECT_FALSE(std::ranges::any_of(b.app->molecule_locals, [&](const auto& l) { return l.first == g; }))
      << "no local record was there before the press";
  EXPECT_EQ(lines_starting("MOLECULE: join of").back(),
            "MOLECULE: join of " + hex(g) + " \u2014 the sponsor is no longer a contact; offer expired");

  // The same parked offer must serve again, with no new one from the sponsor.
  b.app->contacts = contacts;
  press_bind(b, g);
  ASSERT_EQ(b.sent.size(), 1u);
  EXPECT_TRUE(b.app->bond_offers[0].accepted);
  EXPECT_EQ(ui::molecule_local_of(*b.app, g).phase, 0);
}

// The refusals are checked by the exact order of their log lines: a held group, an id without an
// offer, the held group with its offer reopened, and an offer whose sponsor is gone.
TEST_F(GroupActions, JoinRefusals) {
  const types::Id32 g = with_b();
  logging::clear_log();
  ui::join_molecule(*b.app, g);  // joined: the roster is held
  ui::join_molecule(*b.app, filled(0x66));
  // The mend: a rooted group record is never replaced by a keyless one,
  // whatever the offer's state.
  b.app->bond_offers[0].accepted = false;
  const types::Key32 root = *chains(b, g)->lane_root;
  ui::join_molecule(*b.app, g);
  EXPECT_EQ(*chains(b, g)->lane_root, root);
  // The sponsor gone.
  groups::BondOffer stale = b.app->bond_offers[0];
  // A copy of a real offer under an unheld id gets past both the "already joined" and the "no
  // parked offer" checks, so only the missing contact can refuse it.
  stale.group_id = filled(0x67);
  b.app->bond_offers.push_back(stale);
  b.app->contacts.clear();
  ui::join_molecule(*b.app, filled(0x67));
  EXPECT_EQ(lines_starting("MOLECULE: join of"),
            (std::vector<std::string>{"MOLECULE: join of " + hex(g) + " \u2014 already joined",
                                      "MOLECULE: join of " + hex(filled(0x66)) + " \u2014 no parked offer",
                                      "MOLECULE: join of " + hex(g) + " \u2014 already joined",
                                      "MOLECULE: join of " + hex(filled(0x67)) +
                                          " \u2014 the sponsor is no longer a contact; offer expired"}));
  EXPECT_TRUE(b.sent.empty());
}

// With nobody left to tell, the leave is not queued and the chains go at once. The roster is kept
// with the leave in it, so we no longer stand there.
TEST_F(GroupActions, LeavingAloneDropsTheGroupRecordAtOnce) {
  const types::Id32 g = *found(a, "Club");
  ASSERT_TRUE(ui::leave_molecule(*a.app, g));
  EXPECT_EQ(chains(a, g), nullptr);
  EXPECT_TRUE(a.app->queued_group_sends.empty());
  EXPECT_EQ(ui::molecule_local_of(*a.app, g).phase, 3);
  EXPECT_TRUE(holds_roster(a, g)) << "the roster stays, with our leave";
  EXPECT_FALSE(groups::is_standing(roster(a, g), a.party));
  EXPECT_EQ(lines_starting("MOLECULE: left"),
            std::vector<std::string>{"MOLECULE: left " + hex(g) + " \u2014 alone, root zeroized at once"});
  // Leaving a group that is not held reports false.
  EXPECT_FALSE(ui::leave_molecule(*a.app, filled(0x66)));
}

// With another member remaining, the leave has to travel under the group's keys, so the chains
// stay for now and one document is queued.
TEST_F(GroupActions, LeavingAmongOthersPostsOneLeaveRecordAndKeepsTheRecord) {
  const types::Id32 g = with_b();
  ASSERT_TRUE(ui::leave_molecule(*b.app, g));
  EXPECT_NE(chains(b, g), nullptr);
  const std::vector<groups::MoleculeRoster> docs = queued_records(b);
  ASSERT_EQ(docs.size(), 1u);
  // The queued document is a delta holding just the leave, signed by the leaving device. The
  // others already have the rest of the roster.
  EXPECT_FALSE(docs[0].records.genesis);
  ASSERT_EQ(docs[0].records.leaves.size(), 1u);
  EXPECT_TRUE(docs[0].records.members.empty() && docs[0].records.bundles.empty() && docs[0].records.vouches.empty());
  const groups::LeaveRecord& l = docs[0].records.leaves.begin()->second;
  EXPECT_EQ(l.l_party, b.party);
  EXPECT_EQ(l.l_signer, b.device);
  EXPECT_TRUE(groups::leave_signature_ok(l));
  EXPECT_EQ(lines_starting("MOLECULE: leaving").size(), 1u);
}

TEST_F(GroupActions, RenamingTrimsAndNeverGoesBackInTime) {
  const types::Id32 g = *found(a, "Club");
  // A name that is blank once trimmed queues nothing.
  ui::rename_molecule(*a.app, g, "   ");
  EXPECT_TRUE(a.app->queued_group_sends.empty());
  ui::rename_molecule(*a.app, g, "  Readers ");
  EXPECT_EQ(groups::held_title(roster(a, g)), "Readers");
  const std::vector<groups::MoleculeRoster> docs = queued_records(a);
  ASSERT_EQ(docs.size(), 1u);
  // A rename sends the title record alone, and the founding name in the genesis record stays as it
  // was.
  EXPECT_FALSE(docs[0].records.genesis);
  EXPECT_EQ(docs[0].records.title->t_title, "Readers");
  EXPECT_EQ(lines_starting("MOLECULE: " + hex(g) + " renamed"),
            std::vector<std::string>{"MOLECULE: " + hex(g) + " renamed \"Readers\""});
  // A held title dated ahead of this device's program time (another member's, within the skew).
  roster(a, g).title->t_osc += 200LL * 1'420'407'826;
  // Removes the first rename's row and log lines, so that the emptiness checks below speak only of
  // the second.
  a.app->queued_group_sends.clear();
  logging::clear_log();
  // The held title was moved ahead by 200 × 1,420,407,826 = 284,081,565,200, so a title stamped
  // now would be older than it. The rename is dropped whole: the title stays, nothing is queued
  // and nothing is logged.
  ui::rename_molecule(*a.app, g, "Later");
  EXPECT_EQ(groups::held_title(roster(a, g)), "Readers");
  EXPECT_TRUE(a.app->queued_group_sends.empty());
  EXPECT_TRUE(lines_starting("MOLECULE:").empty());
}

// The local state needs no roster: neither id here was founded or joined. Each change is read back
// from the vault, not just from memory, to show that it was stored at once.
TEST_F(GroupActions, TheLocalTogglesStoreTheirState) {
  const types::Id32 g = filled(0x6A);
  ui::toggle_molecule_muted(*a.app, g);
  EXPECT_TRUE(ui::molecule_local_of(*a.app, g).muted);
  EXPECT_TRUE(groups::load_molecule_local(g, *a.h.vault)->muted);
  ui::toggle_molecule_muted(*a.app, g);
  EXPECT_FALSE(groups::load_molecule_local(g, *a.h.vault)->muted);
  const types::Id32 fresh = filled(0x6B);
  ui::clear_molecule_phase(*a.app, fresh);
  // Clearing the phase of an unknown group leaves a plain record with no offers, not muted and at
  // phase 0, and that record is stored too.
  EXPECT_EQ(ui::molecule_local_of(*a.app, fresh), (groups::MoleculeLocal{{}, false, 0}));
  EXPECT_EQ(groups::load_molecule_local(fresh, *a.h.vault)->phase, 0);
}

}  // namespace
}  // namespace qorvat::testing
