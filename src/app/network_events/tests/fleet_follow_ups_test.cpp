// The deferred stage's fleet and ceremony kinds: the fleet refetch's choice,
// depart requests checked in full before the user is asked (their names, the
// intent words, the notice), and the pass flags each acted on once.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "lookup_double.hpp"
#include "qorvat/network/status/status_queue.hpp"
#include "qorvat/network/wire/depart_request.hpp"
#include "qxd/egg_list.hpp"
#include "qorvat/app/network_events/depart_follow_ups.hpp"
#include "qorvat/app/network_events/fleet_follow_ups.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/pair.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using types::Id32;

TEST(FleetRefetch, OneEntryPerFriendAtItsSmallestTipAndOnlyPastItsStamp) {
  const Id32 a = filled(0xA0), b = filled(0xB0), c = filled(0xC0);
  std::vector<FleetStamp> stamps = {{a, 6}, {c, 1}};
  const std::vector<FleetRefetch> entries = {{a, 7}, {a, 5}, {b, 3}, {c, 2}, {c, -4}};
  const std::vector<FleetRefetch> due = refetch_due(entries, stamps);
  // a's smallest claim (5) is not past its stamp 6; c's smallest (-4) is not past 1.
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].handle_hash, b);
  EXPECT_EQ(due[0].claimed_tip, 3);
  // A friend without a stamp is due at any claim here, and its new stamp goes at the end; the
  // stamps of a and c stay as they were.
  EXPECT_EQ(stamps, (std::vector<FleetStamp>{{a, 6}, {c, 1}, {b, 3}}));
  // Lowering the stamp to 4 makes a's smallest claim, 5, due again. b is no longer due, because
  // its claim 3 now equals its stamp.
  stamps[0].tip = 4;
  const std::vector<FleetRefetch> later = refetch_due(entries, stamps);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].handle_hash, a);
  EXPECT_EQ(stamps[0].tip, 5) << "a stamp is raised to the claim refreshed for";
}

class RefetchFollowUp : public qorvat::testing::TickTest {};

TEST_F(RefetchFollowUp, OneFetchStartsForTheFriendsPastTheirStampsAndNoneWhenNoneIs) {
  app->services->set_service_clients(std::make_shared<service_client::ServiceClients>());
  app->worker_channels.emplace();
  int started = 0;
  // Counts the start and drops the work it is handed, so the fetch body never runs; true reports
  // that a thread was started.
  app->thread_starter = [&](std::string, std::function<void()>) {
    ++started;
    return true;
  };
  const Id32 a = filled(0xA0), b = filled(0xB0);
  app->fleet_stamps = {{a, 6}};
  StatusCall stale;
  // A claim equal to the stamp is not past it, and the smallest claim, 5, is below it.
  stale.fleet_refetch = {{a, 6}, {a, 5}};
  fleet_refetch_follow_up(*app, stale);
  EXPECT_EQ(started, 0) << "nothing due: no fetch";
  StatusCall due;
  due.fleet_refetch = {{a, 7}, {b, 3}};
  fleet_refetch_follow_up(*app, due);
  EXPECT_EQ(started, 1) << "one fetch for both";
  // The fetch body never ran, so the stamps are raised when the fetch is started, not when it
  // finishes.
  EXPECT_EQ(app->fleet_stamps, (std::vector<FleetStamp>{{a, 7}, {b, 3}}));
}

class DepartFollowUps : public qorvat::testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    sign_in();
    proof = filled(3);  // the test session's handle hash
  }
  // The returned reference points into app->contacts, and adding another contact may move it, so
  // finish with it first. The identity key is filled with tag + 1 to keep it distinct from the
  // device's public key.
  types::Contact& sibling(std::uint8_t tag, std::string name) {
    types::Contact& c = app->contacts.emplace_back();
    c.sibling = true;
    c.pubkey = key(tag).public_key();
    c.identity_key = filled(static_cast<std::uint8_t>(tag + 1));
    c.published_name = std::move(name);
    return c;
  }
  // The seed depends on the tag alone, so sibling(0x51) and request(0x51, ...) share one key pair
  // and the request is seen as that sibling's.
  static primitives::Ed25519KeyPair key(std::uint8_t tag) { return primitives::Ed25519KeyPair::from_seed(filled(tag)); }
  // The time goes in twice, once under the signature and once as the plain field, so changing
  // either alone makes the check fail.
  DepartRequest request(std::uint8_t tag, std::uint64_t t, std::uint8_t it = 1) const {
    const primitives::Ed25519KeyPair k = key(tag);
    return DepartRequest{network::wire::sign_depart_request(::zemk::DeviceSigner::ed25519_only(k), proof, t), t, k.public_key(), it, std::nullopt};
  }
  // Hands back the call after the follow-up so that tests can read the changed flag it left.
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
  const std::vector<Case> cases = {
      {"only eggs of other schemes",
       [](DepartRequest& r) {
         auto eggs = *qxd::parse_egg_list(r.cs);
         // The list is still well formed after this edit, so the case fails for want of a usable
         // scheme and not in parsing, which the case with bytes 9, 9 covers.
         eggs[0].scheme = 1;
         r.cs = qxd::encode_egg_list(eggs);
       }},
      {"signed over another time", [](DepartRequest& r) { r.t += 1; }},
      {"not an egg list", [](DepartRequest& r) { r.cs = base::Bytes{9, 9}; }},
      {"another device's signature", [this](DepartRequest& r) { r.cs = request(0x52, r.t).cs; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so the count of one below belongs to this case alone.
    logging::clear_log();
    DepartRequest r = request(0x51, 1'700'000'000);
    c.spoil(r);
    // The sender is a known sibling in every case, so being on the contact list does not make up
    // for a bad signature.
    EXPECT_FALSE(run({r}).changed);
    EXPECT_FALSE(app->pending_depart);
    EXPECT_FALSE(app->status_notice);
    EXPECT_EQ(lines_starting("SECURITY: depart_req from ").size(), 1u);
  }
}

TEST_F(DepartFollowUps, TheLastValidRequestStaysPendingAndTheNoticeNamesItsRequester) {
  sibling(0x51, "Desk");
  const types::Contact& unnamed = sibling(0x52, "");
  // With no published name the notice falls back to words made from the identity key, not from the
  // device key that signed.
  const std::string pseudonym = zemk::pseudonym_words(unnamed.identity_key);
  struct Case {
    std::uint8_t tag;
    std::uint8_t intent;
    std::string name;
    const char* word;
  };
  // Tag 0x53 belongs to no contact, so its valid request is still accepted and named "a device".
  for (const Case& c : {Case{0x51, 0, "Desk", "unstated"}, Case{0x52, 2, pseudonym, "desk"},
                        Case{0x53, 1, "a device", "new owner"}}) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    const DepartRequest first = request(0x51, 10, 1);
    const DepartRequest second = request(c.tag, 20, c.intent);
    EXPECT_TRUE(run({first, second}).changed);
    EXPECT_EQ(lines_starting("SECURITY: ").size(), 2u);
    // In the first case both requests come from Desk; the first logs "new owner" for intent 1, so
    // the word "unstated" is what singles out the second line.
    EXPECT_EQ(lines_starting("SECURITY: " + c.name + " requests removal from the fleet (intent " + c.word).size(), 1u);
    ASSERT_TRUE(app->pending_depart);
    EXPECT_EQ(app->pending_depart->requester, second.requester);
    EXPECT_EQ(app->pending_depart->t, 20u);
    ASSERT_TRUE(app->departure_request);
    EXPECT_EQ(app->departure_request->device, second.requester);
    EXPECT_EQ(app->status_notice, c.name + " asks to leave your fleet \u2014 approve it in Settings \u2192 Fleet.");
  }
}

TEST_F(DepartFollowUps, TheDeferredStageTakesARequestThroughTheDrainsOwnTable) {
  sibling(0x51, "Desk");
  const DepartRequest r = request(0x51, 30, 2);
  StatusCall call;
  call.depart_requests = {r};
  // The step is found by its label, so renaming the label in the table fails here even if the step
  // still works.
  const auto entry = std::ranges::find(app->drain_steps.deferred, std::string_view("depart_requests"), &DrainStep::label);
  ASSERT_NE(entry, app->drain_steps.deferred.end());
  ASSERT_TRUE(entry->run);
  entry->run(*app, call);
  EXPECT_TRUE(call.changed);
  ASSERT_TRUE(app->departure_request);
  EXPECT_EQ(app->departure_request->device, r.requester);
  EXPECT_EQ(app->departure_request->mode, 2);
}

TEST_F(DepartFollowUps, WithoutAHandleProofARequestCannotBeChecked) {
  sibling(0x51, "Desk");
  // The request is still signed over the proof saved in SetUp; what is gone is the app's own copy
  // to check against. Unlike a bad signature, this leaves no SECURITY line.
  app->live_session.reset();
  EXPECT_FALSE(run({request(0x51, 10)}).changed);
  EXPECT_FALSE(app->pending_depart);
  EXPECT_TRUE(lines_starting("SECURITY: ").empty());
}

TEST(DepartRequestMessage, TheTagIsPinnedAndTheMessageIs91Bytes) {
  EXPECT_EQ(network::wire::kDepartRequestTag, "QORVAT_DEPARTREQ_v1");
  EXPECT_EQ(network::wire::kDepartRequestTag.size(), 19u);
  // The layout is 19 tag bytes, two 32-byte values and an 8-byte time: 19 + 32 + 32 + 8 = 91, with
  // fields at 19, 51 and 83. The time is little-endian, so its low byte 0x08 comes first.
  const auto m = network::wire::depart_request_message(filled(0xAA), filled(0xBB), 0x0102030405060708);
  EXPECT_TRUE(std::equal(m.begin(), m.begin() + 19, network::wire::kDepartRequestTag.begin()));
  EXPECT_EQ(m[19], 0xAA);
  EXPECT_EQ(m[51], 0xBB);
  EXPECT_EQ(m[83], 0x08);
  EXPECT_EQ(m[90], 0x01);
}

class FlagFollowUps : public qorvat::testing::TickTest {};

TEST_F(FlagFollowUps, TwoAddressChangesInOnePassAskForOneReseedAndOneProbe) {
  qorvat::testing::LookupDouble lookup;
  const auto started = lookup.start_scoped(*app);  // the probe maps the query's port
  int reseeds = 0;
  std::vector<std::uint16_t> probes;
  app->follow_up_seams.reflexive_reseed = [&](AppState&) { ++reseeds; };
  app->portmap_starter = [&](std::shared_ptr<std::atomic<bool>>, std::uint16_t port) {
    probes.push_back(port);
    // An empty std::thread is not joinable, so there is nothing to wait for.
    return std::thread();
  };
  StatusCall call;
  // The flag is a plain bool, so a second event in the pass sets it again without adding a second
  // request.
  call.own_address_changed = true;  // raised by two events of the pass
  completion_follow_ups(*app, call);
  EXPECT_EQ(reseeds, 1);
  EXPECT_EQ(probes, std::vector<std::uint16_t>{app->lookup.query->port()});
  EXPECT_FALSE(call.changed);
  StatusCall quiet;
  completion_follow_ups(*app, quiet);
  EXPECT_EQ(reseeds, 1);
  EXPECT_EQ(probes.size(), 1u);
}

// The kinds that hand each listed contact to one service: every index still in
// the contact list once, in order, the rest skipped; completions and resets
// change what is shown whenever their list had an entry.
TEST_F(FlagFollowUps, EachListedContactGoesToItsServiceOnceInOrder) {
  std::vector<std::pair<std::string, std::size_t>> calls;
  std::vector<std::pair<Id32, std::uint8_t>> reset_args;
  app->clutch_starters.completion = [&](AppState&, std::size_t i) { calls.emplace_back("complete", i); };
  app->spawners.ping_contact_now = [&](AppState&, std::size_t i) { calls.emplace_back("ping", i); };
  app->follow_up_seams.apply_chain_reset = [&](AppState&, std::size_t i, const DrainKey& nonce, std::uint8_t flag) {
    calls.emplace_back("reset", i);
    reset_args.emplace_back(nonce, flag);
  };
  // Valid indexes are 0 to 2, so 7 in each list below must be skipped. Listing 2 before 0 shows
  // that list order is kept, not sorted.
  app->contacts.resize(3);
  struct Case {
    const char* kind;
    std::function<void(StatusCall&)> list;
    std::function<void(QorvatApp&, StatusCall&)> run;
    bool changes;
  };
  const std::vector<Case> cases = {
      {"complete", [](StatusCall& c) { c.ceremony_completions = {2, 7, 0}; }, completion_follow_ups, true},
      {"ping", [](StatusCall& c) { c.lan_pings = {2, 7, 0}; }, lan_ping_follow_ups, false},
      {"reset", [](StatusCall& c) { c.chain_resets = {{filled(0xE2), 2, 1}, {filled(0xE7), 7, 1}, {filled(0xE0), 0, 0}}; },
       chain_reset_follow_ups, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    calls.clear();
    StatusCall call;
    c.list(call);
    c.run(*app, call);
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, std::size_t>>{{c.kind, 2}, {c.kind, 0}}));
    EXPECT_EQ(call.changed, c.changes);
    // An empty list must leave changed false, even for the kinds that set it when they have an
    // entry.
    StatusCall none;
    c.run(*app, none);
    EXPECT_FALSE(none.changed);
  }
  // Nonce and flag travel with their own index: the 0xE7 entry is dropped whole, and the flags 1
  // and 0 arrive unaltered.
  EXPECT_EQ(reset_args, (std::vector<std::pair<Id32, std::uint8_t>>{{filled(0xE2), 1}, {filled(0xE0), 0}}));
}

TEST_F(FlagFollowUps, AParkedCeremonyWhosePathCameUpIsUnparkedAndItsOfferFiredAgain) {
  types::Contact& parked = app->contacts.emplace_back();
  parked.identity_hash = filled(0x5A);
  parked.ceremony_parked = true;
  types::Contact& other = app->contacts.emplace_back();
  other.ceremony_parked = true;
  StatusCall call;
  // Index 4 is past the two contacts and is passed over.
  call.parked_path_up = {0, 4};
  parked_follow_ups(*app, call);
  // Read through app->contacts because adding the second contact may have left the reference
  // parked dangling.
  EXPECT_FALSE(app->contacts[0].ceremony_parked);
  EXPECT_TRUE(app->contacts[1].ceremony_parked) << "not listed";
  EXPECT_EQ(lines_starting("CLUTCH: "),
            std::vector<std::string>{"CLUTCH: 5a5a5a5a direct path came up while the ceremony is parked \u2014 "
                                     "re-firing our offer on it"});
}

// Through the program's drain: each request is logged, the pass rebuilds the
// table the network thread reads once, and a pass without one leaves it.
TEST_F(FlagFollowUps, SeveralReseedRequestsOfOnePassRebuildTheSiblingTableOnce) {
  auto [tx, rx] = network::status::status_channel();
  app->network_events.emplace(std::move(rx));
  const auto requests = attach_network_requests();
  app->peer_port = 4383;
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
  types::Contact& sib = app->contacts.emplace_back();
  sib.sibling = true;
  sib.pubkey = filled(0x61);
  // Fetches the tables anew on each call, so it sees a rebuild made between two checks.
  const auto listed = [&] { return app->services->device_tables().known_devices->contains(filled(0x61)); };

  check_status_updates(*app);
  EXPECT_FALSE(listed()) << "no request: no rebuild";
  // The events carry 0x62 while the table is checked for 0x61, so the entry comes from the contact
  // list and not from the event.
  for (int i = 0; i < 3; ++i) network::status::send_wake_event(tx, network::status::PongSealMissing{filled(0x62)});
  check_status_updates(*app);
  EXPECT_EQ(lines_starting("Status: pong-seal reseed requested").size(), 3u);
  EXPECT_TRUE(listed());
  EXPECT_TRUE(app->services->device_tables().siblings->contains(filled(0x61)));
}

TEST_F(FlagFollowUps, EraTriggersReachTheFriendOfTheirChainsAndOwnershipIsReviewedOnce) {
  std::vector<std::pair<std::size_t, types::EraRepairTrigger>> repairs;
  std::vector<std::string> reviews;
  app->follow_up_seams.run_era_repair = [&](AppState&, std::size_t i, const types::EraRepairTrigger& t) {
    repairs.emplace_back(i, t);
  };
  app->reassign_ceremony_owner = [&](AppState&, std::string_view reason) { reviews.emplace_back(reason); };
  types::Contact& sib = app->contacts.emplace_back();
  sib.sibling = true;
  // The sibling comes first and has the same friendship id as the friend, so matching on the id
  // alone would wrongly pick index 0.
  sib.friendship_id = filled(0xF1);
  types::Contact& fr = app->contacts.emplace_back();
  fr.friendship_id = filled(0xF1);
  StatusCall call;
  call.sibling_presence_changed = true;
  // No contact has friendship 0xF2, so its trigger starts no repair.
  call.era_triggers = {{filled(0xF1), types::StaleEraObserved{7, 9}}, {filled(0xF2), types::CadenceReached{}}};
  era_follow_ups(*app, call);
  EXPECT_EQ(reviews, std::vector<std::string>{"presence verdict"});
  ASSERT_EQ(repairs.size(), 1u);
  EXPECT_EQ(repairs[0].first, 1u) << "the friend, not the sibling";
  EXPECT_EQ(repairs[0].second, types::EraRepairTrigger(types::StaleEraObserved{7, 9}));
}

}  // namespace
}  // namespace qorvat::ui
