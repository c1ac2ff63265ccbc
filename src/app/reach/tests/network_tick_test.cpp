// The reachability cycle: which contacts are pinged and where, the back-off,
// the LAN beacon, the open house armed while a friend is unreachable and the
// relay pipe is down, our offer fired again while the peer's does not come, our
// proof re-sent while the peer's does not come, and a round that can no longer
// end dropped.

#include <gtest/gtest.h>

#include <functional>

#include "network_tick_fixture.hpp"
#include "lookup_double.hpp"
#include "qorvat/network/wfd/wfd_state.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/app/peers/offgrid_hash.hpp"
#include "qorvat/app/reach/network_tick.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui::sync {
namespace {

using namespace std::chrono_literals;
using network::SocketAddr;
using network::status::PingRequest;


TEST_F(NetworkTick, ADueContactIsPingedAtItsAddressWithItsListsOnTheFirstSendOnly) {
  const SocketAddr at = SocketAddr::v4({203, 0, 113, 5}, 4383);
  const SocketAddr other = SocketAddr::v4({198, 51, 100, 7}, 3546);
  types::Contact& c = add_friend(1, at);
  c.devices.push_back(types::ContactDevice{other, std::nullopt, Key32{0x99}});
  network_tick(*app);
  const auto sent = pings();
  ASSERT_EQ(sent.size(), 2u);
  // The probe of `other` names the device whose entry lists it.
  EXPECT_EQ(sent[0], (PingRequest{{at, other}, {*c.pubkey, Key32{0x99}}, at, *c.pubkey, false, {*c.pubkey, Key32{0x99}}}));
  EXPECT_EQ(sent[1], (PingRequest{{}, {}, other, Key32{0x99}, false})) << "the contact's other device";
  EXPECT_EQ(testing::log_lines_starting("PUNCH:"),
            std::vector<std::string>{"PUNCH: 01abcdef probing " + at.to_text() + " , " + other.to_text()});
  EXPECT_EQ(testing::log_lines_starting("Status: pinged"), std::vector<std::string>{"Status: pinged 1 contact(s)"});
  EXPECT_EQ(app->contacts[0].ping_backoff, 1);
}

TEST_F(NetworkTick, EachProbedCandidateNamesTheFirstDeviceListingItsExactAddress) {
  network::Ipv6Octets six{0x20, 0x01, 0x0d, 0xb8};
  six[15] = 7;
  const SocketAddr scoped = SocketAddr::v6(six, 4383, 0, 2);
  const SocketAddr lan = SocketAddr::v4({10, 0, 0, 4}, 4383);
  types::Contact& c = add_friend(3, SocketAddr::v4({203, 0, 113, 9}, 4383));
  // The first entry's IPv6 address is the same but for its scope id; the lan
  // address is listed twice.
  c.devices = {types::ContactDevice{SocketAddr::v6(six, 4383, 0, 3), lan, Key32{0x91}},
               types::ContactDevice{scoped, lan, Key32{0x92}}};
  network_tick(*app);
  const auto sent = pings();
  ASSERT_FALSE(sent.empty());
  ASSERT_EQ(sent[0].candidates.size(), sent[0].candidate_keys.size());
  for (std::size_t i = 0; i < sent[0].candidates.size(); ++i) {
    const SocketAddr& a = sent[0].candidates[i];
    SCOPED_TRACE(a.to_text());
    if (a == scoped) EXPECT_EQ(sent[0].candidate_keys[i], Key32{0x92});
    if (a == lan) EXPECT_EQ(sent[0].candidate_keys[i], Key32{0x91});
  }
  EXPECT_NE(std::ranges::find(sent[0].candidates, scoped), sent[0].candidates.end());
  EXPECT_NE(std::ranges::find(sent[0].candidates, lan), sent[0].candidates.end());
}

TEST_F(NetworkTick, AContactWithoutAnAddressIsPingedThroughTheRelay) {
  types::Contact& c = add_friend(2, std::nullopt);
  network_tick(*app);
  const auto sent = pings();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (PingRequest{{}, {*c.pubkey}, SocketAddr::v4({0, 0, 0, 0}, 0), *c.pubkey, false}));
}

TEST_F(NetworkTick, PingsBackOffByDoublingUpToSixSteps) {
  add_friend(3, SocketAddr::v4({203, 0, 113, 9}, 4383));
  network_tick(*app);
  ASSERT_EQ(pings().size(), 1u);
  // Without jitter a ping is due after half of 60 s x 2^step.
  struct Step {
    std::chrono::seconds wait;
    bool pinged;
  };
  for (const Step& s : {Step{59s, false}, Step{1s, true}, Step{119s, false}, Step{1s, true}}) {
    clock.advance(s.wait);
    network_tick(*app);
    EXPECT_EQ(pings().size(), s.pinged ? 1u : 0u) << s.wait.count();
  }
  EXPECT_EQ(ping_interval(6), 3840s);
  EXPECT_EQ(ping_interval(9), 3840s);
  app->contacts[0].ping_backoff = 6;
  clock.advance(1920s);
  network_tick(*app);
  EXPECT_EQ(app->contacts[0].ping_backoff, 6) << "capped";
}

// The one-contact form ages that contact's path alone (a validated path stops
// counting 120 s after it was validated, one in the future stays); every
// contact is still pinged.
TEST_F(NetworkTick, TheOneContactFormAgesOnlyThatContactsPathAndPingsEveryone) {
  const base::Clock::Monotonic start = clock.monotonic_now();
  for (std::uint8_t tag : {7, 8, 9}) {
    types::Contact& c = add_friend(tag, SocketAddr::v4({203, 0, 113, tag}, 4383));
    c.validated_path = types::ValidatedPath{*c.ip, start};
  }
  app->contacts[2].validated_path->at = start + 500s;
  sync::network_tick(*app, 1);
  EXPECT_EQ(pings().size(), 3u);

  clock.advance(119s);
  sync::network_tick(*app, 1);
  EXPECT_TRUE(app->contacts[1].validated_path->at) << "119 s: still direct";
  clock.advance(1s);
  sync::network_tick(*app, 1);
  EXPECT_FALSE(app->contacts[1].validated_path->at);
  EXPECT_EQ(app->contacts[1].validated_path->addr, *app->contacts[1].ip) << "the address stays";
  EXPECT_EQ(app->contacts[0].validated_path->at, start) << "not covered by this cycle";
  network_tick(*app);
  EXPECT_FALSE(app->contacts[0].validated_path->at);
  EXPECT_EQ(app->contacts[2].validated_path->at, start + 500s) << "a path validated in the future stays";
}

TEST_F(NetworkTick, OurselvesAndAPingInTheFutureAreNotPinged) {
  types::Contact& self = add_friend(4, SocketAddr::v4({203, 0, 113, 1}, 4383));
  self.identity_key = *types::party_id(app->identity, false);
  types::Contact& later = add_friend(5, SocketAddr::v4({203, 0, 113, 2}, 4383));
  later.last_ping_at = clock.monotonic_now() + 5s;
  network_tick(*app);
  EXPECT_TRUE(pings().empty());
  EXPECT_TRUE(testing::log_lines_starting("Status: pinged").empty());
}

TEST_F(NetworkTick, AFirstPingToASiblingDeviceAsksForAPushedPong) {
  app->identity.fleet_party_id = Key32{0x22};
  types::Contact& s = add_friend(6, SocketAddr::v4({192, 168, 1, 4}, 4383));
  s.sibling = true;
  s.sibling_conversation_id = Key32{0x33};
  s.sibling_participant_count = 1;
  network_tick(*app);
  auto sent = pings();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].push_pong);
  app->contacts[0].last_ping_at.reset();
  network_tick(*app);
  sent = pings();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].push_pong) << "only the first ping to that device";
}

TEST_F(NetworkTick, TheLanBeaconCarriesOurHandleHashAndPort) {
  network_tick(*app);
  EXPECT_FALSE(requests->lan_beacons.try_recv()) << "no session: no beacon";
  SessionRoots roots;
  roots.parts[kHandleHashPart] = base::Secret<32>(Key32{0x44});
  app->live_session = roots;
  testing::LookupDouble lookup;
  const auto started = lookup.start_scoped(*app);
  network_tick(*app);
  auto beacon = requests->lan_beacons.try_recv();
  ASSERT_TRUE(beacon);
  EXPECT_EQ(*beacon, (network::status::LanBeaconRequest{std::nullopt, Key32{0x44}, app->lookup.query->port()}));
}

TEST_F(NetworkTick, TheOpenHouseIsArmedWhileAFriendIsUnreachableAndThePipeIsDown) {
  struct Case {
    const char* name;
    bool friend_online;
    bool pipe_live;
    bool armed;
  };
  const std::vector<Case> cases = {
      {"stranded", false, false, true},
      {"the relay carries it", false, true, false},
      {"stranded again", false, false, true},
      {"the friend is back", true, false, false},
  };
  add_friend(7, std::nullopt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->contacts[0].online = c.friend_online;
    app->services->relay_pipe_live()->store(c.pipe_live);
    network_tick(*app);
    EXPECT_EQ(app->services->wfd().open_house().has_value(), c.armed);
  }
  EXPECT_EQ(testing::log_lines_starting("WFD: stranded"), std::vector<std::string>(2,
            "WFD: stranded/metered \u2014 arming the open house (universal token)"));
  EXPECT_EQ(testing::log_lines_starting("WFD: no longer"), std::vector<std::string>(2,
            "WFD: no longer stranded/metered \u2014 disarming the open house"));
}

}  // namespace
}  // namespace qorvat::ui::sync

namespace qorvat::ui::sync {
namespace {

// A reachable friend whose offer has not come while ours is out: each cycle
// counts, and past five our offer is fired again (once, the count starting
// over); anything that ends the wait starts the count over.
TEST_F(NetworkTick, OurOfferIsFiredAgainAfterFiveReachableCyclesWithoutTheirs) {
  struct Case {
    const char* name;
    std::function<void(types::Contact&)> change;
    bool waits;
  };
  const std::vector<Case> cases = {
      {"waiting", [](types::Contact&) {}, true},
      {"unreachable", [](types::Contact& c) { c.online = false; }, false},
      {"their offer held", [](types::Contact& c) { c.round.slots[1].offer.emplace(); }, false},
      {"our offer not out", [](types::Contact& c) { c.round.offer_sent = false; }, false},
      {"complete", [](types::Contact& c) { c.clutch_state = types::ClutchState::Complete; }, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    app->contacts.clear();
    logging::clear_log();
    types::Contact& c = add_friend(3, SocketAddr::v4({203, 0, 113, 9}, 4383));
    c.online = true;
    c.round.offer_sent = true;
    c.round.slots = {types::ClutchSlot{.party = Key32{0x01}}, types::ClutchSlot{.party = c.identity_key}};
    k.change(c);
    for (int cycle = 1; cycle <= 5; ++cycle) {
      network_tick(*app);
      EXPECT_EQ(app->contacts[0].round.offerless_ping_cycles, k.waits ? cycle : 0);
    }
    network_tick(*app);
    const std::vector<std::string> refired = testing::log_lines_starting("CLUTCH: 03abcdef still has no offer");
    if (!k.waits) {
      EXPECT_TRUE(refired.empty());
      continue;
    }
    EXPECT_EQ(refired, std::vector<std::string>{
                           "CLUTCH: 03abcdef still has no offer from the peer after 6 reachable ping cycles \u2014 "
                           "re-firing ours"});
    EXPECT_EQ(app->contacts[0].round.offerless_ping_cycles, 0);
  }
}


// A friend online whose proof we await, ours minted with its five re-sends.
class ProofUpkeep : public NetworkTick {
 protected:
  types::Contact& awaiting_friend() {
    types::Contact& c = add_friend(4, SocketAddr::v4({203, 0, 113, 11}, 4383));
    c.online = true;
    c.clutch_state = types::ClutchState::AwaitingProof;
    c.round.round_opened_at = qxd::OrvenTime::now(clock);
    c.round.slots = {types::ClutchSlot{.party = Key32{0x01}}, types::ClutchSlot{.party = c.identity_key}};
    c.round.ceremony_id = Key32{0xCE};
    c.round.eggs_produced = true;
    c.round.our_proof = Key32{0xE9};
    c.round.proof_resends_left = 5;
    return c;
  }
  std::size_t proofs_sent() {
    std::size_t n = 0;
    while (requests->ceremonies.completions.try_recv()) ++n;
    return n;
  }
  types::Contact& friend_row() { return app->contacts[0]; }
};

TEST_F(ProofUpkeep, OurProofGoesOncePerCycleForFortyCyclesAfterItsResendsThenTheRoundStartsOver) {
  awaiting_friend();
  for (int cycle = 1; cycle <= 5; ++cycle) network_tick(*app);
  EXPECT_EQ(proofs_sent(), 5u);
  EXPECT_EQ(friend_row().proof_cycles, 0);
  for (int cycle = 1; cycle <= 40; ++cycle) {
    network_tick(*app);
    ASSERT_EQ(proofs_sent(), 1u) << "cycle " << cycle;
    EXPECT_EQ(friend_row().proof_cycles, cycle);
    EXPECT_EQ(friend_row().round.proof_resends_left, 0);
  }
  EXPECT_TRUE(testing::log_lines_starting("CLUTCH: giving up").empty());

  network_tick(*app);
  EXPECT_EQ(proofs_sent(), 0u);
  EXPECT_EQ(testing::log_lines_starting("CLUTCH: giving up"),
            std::vector<std::string>{"CLUTCH: giving up proof retransmit to 04abcdef \u2014 peer answers but can't "
                                     "place our proof (stale identity / re-genesis?); remove & re-add to fix"});
  // Given up, the round is a zombie in the same cycle: dropped, the budget whole again.
  EXPECT_EQ(testing::log_lines_starting("CLUTCH: 04abcdef zombie round expired").size(), 1u);
  EXPECT_EQ(friend_row().clutch_state, types::ClutchState::Pending);
  EXPECT_FALSE(friend_row().round.ceremony_id);
  EXPECT_EQ(friend_row().proof_cycles, 0);
  EXPECT_FALSE(friend_row().proof_given_up);
}

TEST_F(ProofUpkeep, OnlyAnAwaitingRoundWithItsProofAndIdGetsAnotherResend) {
  struct Case {
    const char* name;
    std::function<void(types::Contact&)> change;
    bool refilled;
  };
  const std::vector<Case> cases = {
      {"awaiting", [](types::Contact&) {}, true},
      {"peer offline", [](types::Contact& c) { c.online = false; }, false},
      {"complete", [](types::Contact& c) { c.clutch_state = types::ClutchState::Complete; }, false},
      {"no round id", [](types::Contact& c) { c.round.ceremony_id.reset(); }, false},
      {"re-sends still left", [](types::Contact& c) { c.round.proof_resends_left = 2; }, false},
      {"given up while another device of ours drives it",
       [](types::Contact& c) {
         c.proof_given_up = true;
         c.ceremony_owner = Key32{0x77};
         c.owner_woven = true;
       },
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    app->contacts.clear();
    types::Contact& c = awaiting_friend();
    c.round.proof_resends_left = 0;
    c.proof_cycles = 7;
    k.change(c);
    const std::uint8_t left = c.round.proof_resends_left;
    network_tick(*app);
    EXPECT_EQ(friend_row().proof_cycles, k.refilled ? 8 : 7);
    // A refilled re-send is spent in the same cycle, as is one of those left.
    EXPECT_EQ(proofs_sent(), k.refilled || left > 0 ? 1u : 0u);
  }
}

// A round we drive that awaits the peer's proof with nothing of ours left to
// send, while the peer is online, is dropped past 600 s (its stored round too)
// and a fresh one asked for.
TEST_F(ProofUpkeep, ARoundWithNothingLeftToSendIsDroppedOnlyWhenItIsOurs) {
  struct Case {
    const char* name;
    std::function<void(types::Contact&)> change;
    bool zombie;
  };
  const std::vector<Case> cases = {
      {"nothing to send, 601 s old", [](types::Contact&) {}, true},
      {"nothing to send, no opening time", [](types::Contact& c) { c.round.round_opened_at.reset(); }, true},
      {"given up, young", [](types::Contact& c) {
         c.proof_given_up = true;
         c.round.round_opened_at = c.round.round_opened_at.value_or(0) + 100 * qxd::OrvenTime::ticks_per_second;
       }, true},
      {"our proof still held", [](types::Contact& c) { c.round.eggs_produced = true; }, false},
      {"a re-send left", [](types::Contact& c) { c.round.proof_resends_left = 1; }, false},
      {"peer offline", [](types::Contact& c) { c.online = false; }, false},
      {"complete", [](types::Contact& c) { c.clutch_state = types::ClutchState::Complete; }, false},
      {"another device of ours drives it",
       [](types::Contact& c) {
         c.ceremony_owner = Key32{0x77};
         c.owner_woven = true;
       },
       false},
  };
  yelb::MemoryVaultHandle vault = attach_memory_vault();
  const auto slots_key = storage::entry_key("slots", Key32{4});
  std::vector<std::size_t> rekeyed;
  app->ceremony_rekey = [&](AppState&, std::size_t i) { rekeyed.push_back(i); };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    app->contacts.clear();
    rekeyed.clear();
    logging::clear_log();
    types::Contact& c = awaiting_friend();
    c.round.eggs_produced = false;
    c.round.proof_resends_left = 0;
    c.round.round_opened_at = qxd::OrvenTime::now(clock) - 601 * qxd::OrvenTime::ticks_per_second;
    c.proof_cycles = 9;
    k.change(c);
    store_round(c, *vault.vault);
    const types::ClutchState state = c.clutch_state;
    network_tick(*app);
    qorvat::app::wait_for_round_writes(*app);  // a dropped round's entries are deleted on the seal worker
    const std::vector<std::string> expired = testing::log_lines_starting("CLUTCH: 04abcdef zombie round expired");
    if (!k.zombie) {
      EXPECT_TRUE(expired.empty());
      EXPECT_EQ(friend_row().clutch_state, state);
      EXPECT_TRUE(friend_row().round.ceremony_id);
      const auto kept = vault.vault->get(slots_key);
      EXPECT_TRUE(kept && *kept) << "a round that goes on stays stored";
      EXPECT_TRUE(rekeyed.empty());
      continue;
    }
    EXPECT_EQ(expired, std::vector<std::string>{"CLUTCH: 04abcdef zombie round expired \u2014 AwaitingProof with "
                                                "nothing left to send and the peer silent; discarding for a fresh "
                                                "ceremony"});
    EXPECT_EQ(friend_row().clutch_state, types::ClutchState::Pending);
    EXPECT_TRUE(friend_row().round.slots.empty());
    EXPECT_FALSE(friend_row().round.ceremony_id);
    EXPECT_EQ(friend_row().proof_cycles, 0);
    EXPECT_FALSE(friend_row().proof_given_up);
    const auto stored = vault.vault->get(slots_key);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(*stored) << "the dropped round stays stored";
    // Both sides start over, as for a round that cannot be read back.
    EXPECT_EQ(rekeyed, std::vector<std::size_t>{0});
  }
}

TEST_F(ProofUpkeep, ARoundExactlySixHundredSecondsOldIsNotYetDropped) {
  types::Contact& c = awaiting_friend();
  c.round.eggs_produced = false;
  c.round.proof_resends_left = 0;
  clock.advance(600s);
  network_tick(*app);
  EXPECT_EQ(friend_row().clutch_state, types::ClutchState::AwaitingProof);
  clock.advance(1s);
  network_tick(*app);
  EXPECT_EQ(friend_row().clutch_state, types::ClutchState::Pending);
}

// An add made off-grid listens for the friend nearby: with no contact at all
// the open house stays armed, the relay pipe back or not, until the user
// leaves the add flow.
TEST_F(NetworkTick, AnOffGridAddKeepsTheOpenHouseArmedWithNoContacts) {
  ASSERT_TRUE(app->contacts.empty());
  app->screen = Screen::ready();  // where the add flow runs
  app->services->relay_pipe_live()->store(false);
  network_tick(*app);
  EXPECT_FALSE(app->services->wfd().open_house().has_value()) << "nobody to listen for";
  app->offgrid_hash = std::make_unique<peers::OffGridHasher>([](std::string_view) { return Key32{}; });
  app->offgrid_hash->submit("amberfox");
  network::wfd_open_house_credentials(app->services->wfd());
  for (int tick = 0; tick < 3; ++tick) {
    network_tick(*app);
    EXPECT_TRUE(app->services->wfd().open_house().has_value()) << "tick " << tick;
  }
  app->services->relay_pipe_live()->store(true);
  network_tick(*app);
  EXPECT_TRUE(app->services->wfd().open_house().has_value()) << "the add flow's own";
  app->screen = Screen::conversation();
  network_tick(*app);
  EXPECT_FALSE(app->services->wfd().open_house().has_value());
}

}  // namespace
}  // namespace qorvat::ui::sync
