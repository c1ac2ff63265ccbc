// The deferred stage's fleet and ceremony kinds: the fleet refetch's choice,
// depart requests checked in full before the user is asked (their names, the
// intent words, the notice), and the pass flags each acted on once.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/network/wire/depart_request.hpp"
#include "qxd/egg_list.hpp"
#include "qorvat/ui/qorvat_app/status/fleet_follow_ups.hpp"
#include "zemk/pair.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using types::Id32;

// Entries collapse to one candidate per handle hash, the smallest claim, before the stamp is
// consulted. That is why a's claim of 7 does not make it due although 7 is past its stamp of 6.
TEST(FleetRefetch, OneEntryPerFriendAtItsSmallestTipAndOnlyPastItsStamp) {
  const Id32 a = filled(0xA0), b = filled(0xB0), c = filled(0xC0);
  std::vector<FleetStamp> stamps = {{a, 6}, {c, 1}};
  const std::vector<FleetRefetch> entries = {{a, 7}, {a, 5}, {b, 3}, {c, 2}, {c, -4}};
  const std::vector<FleetRefetch> due = refetch_due(entries, stamps);
  // a's smallest claim (5) is not past its stamp 6; c's smallest (-4) is not past 1.
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].handle_hash, b);
  EXPECT_EQ(due[0].claimed_tip, 3);
  // b had no stamp, so its claim of 3 is due and a stamp for it is appended at the end. The stamps
  // of the skipped a and c keep their values and places.
  EXPECT_EQ(stamps, (std::vector<FleetStamp>{{a, 6}, {c, 1}, {b, 3}}));
  // With a's stamp lowered to 4, its smallest claim of 5 is past it. b's claim of 3 now only
  // equals the stamp the first call left, and an equal claim is not due, so a comes back alone.
  stamps[0].tip = 4;
  const std::vector<FleetRefetch> later = refetch_due(entries, stamps);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].handle_hash, a);
  EXPECT_EQ(stamps[0].tip, 5) << "a stamp is raised to the claim refreshed for";
}

class DepartFollowUps : public qorvat::testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    sign_in();
    proof = filled(3);  // the test session's handle hash
  }
  // The reference points into app->contacts, so a caller that keeps it should add no further
  // contact while using it.
  types::Contact& sibling(std::uint8_t tag, std::string name) {
    types::Contact& c = app->contacts.emplace_back();
    c.sibling = true;
    c.pubkey = key(tag).public_key();
    c.identity_key = filled(static_cast<std::uint8_t>(tag + 1));
    c.published_name = std::move(name);
    return c;
  }
  static primitives::Ed25519KeyPair key(std::uint8_t tag) { return primitives::Ed25519KeyPair::from_seed(filled(tag)); }
  // Needs no contact for the tag: key() derives the same pair from the tag each time, so a device
  // that was never added can still send a validly signed request.
  DepartRequest request(std::uint8_t tag, std::uint64_t t, std::uint8_t it = 1) const {
    const primitives::Ed25519KeyPair k = key(tag);
    return DepartRequest{network::wire::sign_depart_request(k, proof, t), t, k.public_key(), it, std::nullopt};
  }
  // Each run starts from a fresh StatusCall, so `changed` tells only of these requests, while
  // pending_depart and the notice persist in the app between runs.
  StatusCall run(std::vector<DepartRequest> requests) {
    StatusCall call;
    call.depart_requests = std::move(requests);
    depart_follow_ups(*app, call);
    return call;
  }

  Id32 proof{};
};

TEST_F(DepartFollowUps, ABadSignatureIsLoggedAndNothingIsAsked) {
  sibling(0x51, "Desk");
  struct Case {
    const char* name;
    std::function<void(DepartRequest&)> spoil;
  };
  // Each case breaks one thing in a request that is otherwise valid. The last borrows a genuine
  // signature by 0x52 over the same time, which fails only because the requester is still 0x51.
  const std::vector<Case> cases = {
      {"only eggs of other schemes",
       [](DepartRequest& r) {
         // The altered list is encoded again and still parses, so this case gets past the decoding
         // at which the bytes {9, 9} fail.
         auto eggs = *qxd::parse_egg_list(r.cs);
         eggs[0].scheme = 1;
         r.cs = qxd::encode_egg_list(eggs);
       }},
      {"signed over another time", [](DepartRequest& r) { r.t += 1; }},
      {"not an egg list", [](DepartRequest& r) { r.cs = base::Bytes{9, 9}; }},
      {"another device's signature", [this](DepartRequest& r) { r.cs = request(0x52, r.t).cs; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    DepartRequest r = request(0x51, 1'700'000'000);
    c.spoil(r);
    EXPECT_FALSE(run({r}).changed);
    EXPECT_FALSE(app->pending_depart);
    EXPECT_FALSE(app->status_notice);
    EXPECT_EQ(lines_starting("SECURITY: depart_req from ").size(), 1u);
  }
}

TEST_F(DepartFollowUps, TheLastValidRequestStaysPendingAndTheNoticeNamesItsRequester) {
  sibling(0x51, "Desk");
  // Added last, so no later insertion into the contacts can move what this reference names.
  const types::Contact& unnamed = sibling(0x52, "");
  const std::string pseudonym = zemk::pseudonym_words(unnamed.identity_key);
  struct Case {
    std::uint8_t tag;
    std::uint8_t intent;
    std::string name;
    const char* word;
  };
  // 0x51 is a sibling with a published name and 0x52 one without, shown by the pseudonym of its
  // identity key. 0x53 is no contact at all, yet its request is accepted under a generic name.
  for (const Case& c : {Case{0x51, 0, "Desk", "unstated"}, Case{0x52, 2, pseudonym, "desk"},
                        Case{0x53, 1, "a device", "new owner"}}) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    const DepartRequest first = request(0x51, 10, 1);
    const DepartRequest second = request(c.tag, 20, c.intent);
    EXPECT_TRUE(run({first, second}).changed);
    EXPECT_EQ(lines_starting("SECURITY: ").size(), 2u);
    // In the first case both requests come from Desk. The intent word keeps the count at one: the
    // first request is logged as "new owner", the second as "unstated".
    EXPECT_EQ(lines_starting("SECURITY: " + c.name + " requests removal from the fleet (intent " + c.word).size(), 1u);
    ASSERT_TRUE(app->pending_depart);
    EXPECT_EQ(app->pending_depart->requester, second.requester);
    EXPECT_EQ(app->pending_depart->t, 20u);
    ASSERT_TRUE(app->fleet_page.departure_request);
    EXPECT_EQ(app->fleet_page.departure_request->device, second.requester);
    EXPECT_EQ(app->status_notice, c.name + " asks to leave your fleet \u2014 approve it in Settings \u2192 Fleet.");
  }
}

// The request is well signed, but the proof that its message covers went with the session. The
// empty log sets this apart from a bad signature, which leaves a SECURITY line.
TEST_F(DepartFollowUps, WithoutAHandleProofARequestCannotBeChecked) {
  sibling(0x51, "Desk");
  app->live_session.reset();
  EXPECT_FALSE(run({request(0x51, 10)}).changed);
  EXPECT_FALSE(app->pending_depart);
  EXPECT_TRUE(lines_starting("SECURITY: ").empty());
}

TEST(DepartRequestMessage, TheTagIsPinnedAndTheMessageIs91Bytes) {
  EXPECT_EQ(network::wire::kDepartRequestTag, "QORVAT_DEPART_RQ_v1");
  EXPECT_EQ(network::wire::kDepartRequestTag.size(), 19u);
  const auto m = network::wire::depart_request_message(filled(0xAA), filled(0xBB), 0x0102030405060708);
  EXPECT_TRUE(std::equal(m.begin(), m.begin() + 19, network::wire::kDepartRequestTag.begin()));
  // The offsets follow from the layout: 19 tag bytes, two 32-byte ids at 19 and 51, then the time
  // at 83 in 8 bytes, which makes 91. The time is little-endian, so its low byte 0x08 comes first
  // and 0x01 stands last, at 90.
  EXPECT_EQ(m[19], 0xAA);
  EXPECT_EQ(m[51], 0xBB);
  EXPECT_EQ(m[83], 0x08);
  EXPECT_EQ(m[90], 0x01);
}

class FlagFollowUps : public qorvat::testing::TickTest {};

TEST_F(FlagFollowUps, TwoAddressChangesInOnePassAskForOneReseed) {
  int reseeds = 0;
  // The seam captures a local of the test by reference, so it may run only while the test body
  // does.
  app->follow_up_seams.reflexive_reseed = [&](QorvatApp&) { ++reseeds; };
  StatusCall call;
  call.own_address_changed = true;  // raised by two events of the pass
  completion_follow_ups(*app, call);
  EXPECT_EQ(reseeds, 1);
  EXPECT_FALSE(call.changed);
  // The flag belongs to the call and not to the application: a new call without it must leave the
  // count at 1.
  StatusCall quiet;
  completion_follow_ups(*app, quiet);
  EXPECT_EQ(reseeds, 1);
}

TEST_F(FlagFollowUps, EraTriggersReachTheFriendOfTheirChainsAndOwnershipIsReviewedOnce) {
  std::vector<std::pair<std::size_t, types::EraRepairTrigger>> repairs;
  std::vector<std::string> reviews;
  app->follow_up_seams.run_era_repair = [&](QorvatApp&, std::size_t i, const types::EraRepairTrigger& t) {
    repairs.emplace_back(i, t);
  };
  // The reason arrives as a view, so it is stored as a string that outlives the call.
  app->reassign_ceremony_owner = [&](QorvatApp&, std::string_view reason) { reviews.emplace_back(reason); };
  // The sibling carries the friend's friendship id and comes first in the contacts, so a lookup by
  // id alone would stop at index 0 instead of the friend at 1.
  types::Contact& sib = app->contacts.emplace_back();
  sib.sibling = true;
  sib.friendship_id = filled(0xF1);
  types::Contact& fr = app->contacts.emplace_back();
  fr.friendship_id = filled(0xF1);
  StatusCall call;
  call.sibling_presence_changed = true;
  // No contact has the friendship id filled with 0xF2, so the second trigger reaches nobody and a
  // single repair is expected.
  call.era_triggers = {{filled(0xF1), types::StaleEraObserved{7, 9}}, {filled(0xF2), types::CadenceReached{}}};
  era_follow_ups(*app, call);
  EXPECT_EQ(reviews, std::vector<std::string>{"presence verdict"});
  ASSERT_EQ(repairs.size(), 1u);
  EXPECT_EQ(repairs[0].first, 1u) << "the friend, not the sibling";
  EXPECT_EQ(repairs[0].second, types::EraRepairTrigger(types::StaleEraObserved{7, 9}));
}

}  // namespace
}  // namespace qorvat::ui
