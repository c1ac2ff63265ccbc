// The network tick's reach: TRAVERSE, the doorbell for a parked ceremony, the
// ping tiers, where each ping goes and with which lists, the beacon to a
// group owner, the add flow's open house and a drained Wi-Fi Direct group.

#include <gtest/gtest.h>

#include <functional>

#include "lookup_double.hpp"
#include "network_tick_fixture.hpp"
#include "qorvat/network/wfd/wfd_state.hpp"
#include "qorvat/types/contact_record.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/peers/offgrid_hash.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui::sync {
namespace {

using namespace std::chrono_literals;
using network::SocketAddr;
using network::status::PingRequest;

// Runs network_tick on a clock moved by hand and checks what it sends and changes: ping and beacon
// requests taken from their queues, doorbell calls, Wi-Fi Direct state and log lines. A test
// places contacts with add_friend, sets the fields the tick decides on, then ticks once or several
// times. Counters and times that one tick leaves on a contact steer the next, so table tests
// rebuild the contact for each case and empty the ping queue where older sends would mix in.
const SocketAddr kPublic = SocketAddr::v4({203, 0, 113, 5}, 4383);

TEST_F(NetworkTick, TraverseIsLoggedOnceOnTheThirdRunOnlineWithoutAPath) {
  types::Contact& c = add_friend(1, kPublic);
  c.online = true;
  // Runs 1 and 2 only count, run 3 writes the line, and runs 4 and 5 go on counting without
  // writing it again.
  for (int run = 1; run <= 5; ++run) {
    network_tick(*app);
    EXPECT_EQ(app->contacts[0].traverse_cycles, run);
    EXPECT_EQ(testing::log_lines_starting("TRAVERSE:").size(), run >= 3 ? 1u : 0u) << "run " << run;
  }
  EXPECT_EQ(testing::log_lines_starting("TRAVERSE:"),
            std::vector<std::string>{"TRAVERSE: 01abcdef online but no direct path after 3 cycles \u2014 pending relay (M2)"});
  app->contacts[0].validated_path = types::ValidatedPath{kPublic, clock.monotonic_now()};
  // A sixth run would bring the count to 6 if the validated path did not hold it.
  network_tick(*app);
  EXPECT_EQ(app->contacts[0].traverse_cycles, 5) << "a path stops the count";
}

// A parked ceremony (our offer out, none back) with no path is rung when the
// peer has been silent 90 s and was not rung in the last 300 s, and only with
// our device key.
TEST_F(NetworkTick, AParkedCeremonyWithNoPathIsRungAfterNinetySecondsOfSilence) {
  // One row of the doorbell table. Ages are subtracted from now, so 90 s means 90 s ago and -5 s
  // means five seconds ahead.
  struct Case {
    const char* name;
    std::optional<std::chrono::seconds> heard_ago;  // none: never heard from
    std::optional<std::chrono::seconds> rung_ago;   // negative: in the future
    bool rung;
  };
  const std::vector<Case> cases = {
      {"never heard, never rung", std::nullopt, std::nullopt, true},
      {"heard 89 s ago", 89s, std::nullopt, false},
      {"heard 90 s ago", 90s, std::nullopt, true},
      {"heard in the future", -5s, std::nullopt, false},
      {"rung 299 s ago", std::nullopt, 299s, false},
      {"rung 300 s ago", std::nullopt, 300s, true},
      {"rung in the future", std::nullopt, -5s, false},
  };
  std::vector<Key32> rung;
  app->ring_doorbell = [&](AppState&, const Key32& proof) { rung.push_back(proof); };
  // Puts the clock far enough on that the oldest time used, 300 s ago, still lies after the
  // instant the test began.
  clock.advance(1000s);
  const base::Clock::Monotonic now = clock.monotonic_now();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    app->contacts.clear();
    // Ring times are kept apart from the contacts, under the contact's id, so clearing the list
    // alone would let one case silence the next.
    app->doorbell_rung.clear();
    rung.clear();
    logging::clear_log();
    types::Contact& c = add_friend(2, std::nullopt);
    // The id is the key for the ring time set below, while the doorbell itself is called with the
    // identity hash. Two different values show which one is used where.
    c.id = Key32{0x1D};
    c.round.offer_sent = true;
    // A time ahead of now has to count as just heard. If its negative age wrapped to a huge one,
    // the -5 s case would ring.
    if (k.heard_ago) c.last_pong = now - *k.heard_ago;
    if (k.rung_ago) app->doorbell_rung[c.id] = now - *k.rung_ago;
    network_tick(*app);
    EXPECT_EQ(rung, k.rung ? std::vector<Key32>{c.identity_hash} : std::vector<Key32>{});
    EXPECT_EQ(testing::log_lines_starting("DOORBELL:"),
              k.rung ? std::vector<std::string>{"DOORBELL: 02abcdef ceremony parked with no path and no traffic "
                                                "\u2014 ringing"}
                     : std::vector<std::string>{});
  }
}

TEST_F(NetworkTick, WithoutOurDeviceKeyNothingIsRungButTheOfferStillGoesAgain) {
  auto keyless = testing::make_test_app(std::make_shared<services::Services>(nullptr, clock));
  // The request queues move over to the keyless application, and app itself is not ticked again in
  // this test.
  keyless->network_requests.emplace(std::move(app->network_requests).value());
  // The seed gives this application a party id, so that the missing device key is what holds the
  // doorbell back.
  keyless->identity.user_identity_seed = base::Secret<32>(Key32{0x11});
  int rings = 0;
  keyless->ring_doorbell = [&](AppState&, const Key32&) { ++rings; };
  types::Contact c;
  c.identity_key = Key32{2};
  // The first four bytes are what the log calls the contact: 2, AB, CD, EF reads as 02abcdef.
  c.identity_hash = Key32{2, 0xAB, 0xCD, 0xEF};
  c.round.offer_sent = true;
  c.online = true;
  keyless->contacts.push_back(std::move(c));
  // Six runs are enough for the offer line to come up, and it must come up once, not on every run
  // after that.
  for (int run = 0; run < 6; ++run) network_tick(*keyless);
  EXPECT_EQ(rings, 0);
  EXPECT_TRUE(testing::log_lines_starting("DOORBELL:").empty());
  EXPECT_EQ(testing::log_lines_starting("CLUTCH: 02abcdef still has no offer").size(), 1u);
}

TEST_F(NetworkTick, ACeremonyWithAPathOrNotParkedIsNotRung) {
  int rings = 0;
  app->ring_doorbell = [&](AppState&, const Key32&) { ++rings; };
  types::Contact& with_path = add_friend(1, kPublic);
  with_path.round.offer_sent = true;
  // This contact would be parked like the others that ring, but a validated path means it can be
  // reached directly.
  with_path.validated_path = types::ValidatedPath{kPublic, clock.monotonic_now()};
  add_friend(2, std::nullopt);  // our offer not out
  types::Contact& complete = add_friend(3, std::nullopt);
  complete.round.offer_sent = true;
  // With the ceremony complete there is nothing left to wait for, although our offer is out and no
  // path is known.
  complete.clutch_state = types::ClutchState::Complete;
  network_tick(*app);
  EXPECT_EQ(rings, 0);
}

// Each tier's interval: the next ping is not due a second before it and due at it.
TEST_F(NetworkTick, PingTiersSpaceTheNextPing) {
  // One row of the tier table: set puts the contact into its tier, random fixes the jitter, and
  // interval is the exact wait expected.
  struct Case {
    const char* name;
    std::function<void(types::Contact&, base::Clock::Monotonic)> set;
    std::uint64_t random;
    std::chrono::seconds interval;
  };
  const std::uint64_t top = ~std::uint64_t{0};
  // Off the two short tiers, back-off n waits 30 s doubled n times, and jitter adds up to as much
  // again. Back-off 5 at most jitter is 30 x 32 x 2 = 1920 s, which is also back-off 6 at least
  // jitter, 30 x 64.
  const std::vector<Case> cases = {
      {"a sibling never heard from", [](types::Contact& c, auto) { c.sibling = true; }, 0, 6s},
      {"online on a validated path",
       [](types::Contact& c, auto now) {
         c.last_pong = now;
         c.validated_path = types::ValidatedPath{kPublic, now + 1000s};
       },
       0, 20s},
      {"back-off 0, least jitter", [](types::Contact&, auto) {}, 0, 30s},
      {"back-off 0, most jitter", [](types::Contact&, auto) {}, top, 60s},
      {"back-off 1 (after the first ping)", [](types::Contact& c, auto) { c.ping_backoff = 1; }, 0, 60s},
      {"back-off 5, most jitter", [](types::Contact& c, auto) { c.ping_backoff = 5; }, top, 1920s},
      {"back-off 6, least jitter", [](types::Contact& c, auto) { c.ping_backoff = 6; }, 0, 1920s},
      {"back-off 6, most jitter", [](types::Contact& c, auto) { c.ping_backoff = 6; }, top, 3840s},
      {"heard long ago on a path",
       [](types::Contact& c, auto now) {
         // A path alone does not earn the 20 s tier: with the last answer 120 s old, the contact
         // falls back to the 30 s of back-off 0.
         c.last_pong = now - 120s;
         c.validated_path = types::ValidatedPath{kPublic, now + 1000s};
       },
       0, 30s},
  };
  app->identity.fleet_party_id = Key32{0x22};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    app->contacts.clear();
    (void)pings();
    types::Contact& c = add_friend(5, kPublic);
    c.sibling_conversation_id = Key32{0x33};
    c.sibling_participant_count = 1;
    // Replaces the random source with the row's constant, 0 for the least jitter and all bits set
    // for the most, so the interval can be checked to the second.
    app->ui_random = [r = k.random] { return r; };
    const base::Clock::Monotonic now = clock.monotonic_now();
    k.set(c, now);
    // Set after the row's own changes, so the interval counts from this instant whatever the row
    // did.
    c.last_ping_at = now;
    // The tiers are measured from the ping just made; the back-off it set is undone.
    const std::uint8_t backoff = c.ping_backoff;
    // Stops one second short. For the 20 s tier that is 19 s after the ping, where a tick must
    // send nothing.
    clock.advance(k.interval - 1s);
    network_tick(*app);
    EXPECT_TRUE(pings().empty()) << "a second early";
    app->contacts[0].ping_backoff = backoff;
    clock.advance(1s);
    // Moves the path's time ahead of the clock again, so that its age plays no part in the tick
    // that is due.
    if (app->contacts[0].validated_path) app->contacts[0].validated_path->at = clock.monotonic_now() + 1000s;
    network_tick(*app);
    EXPECT_FALSE(pings().empty()) << "due";
  }
}

TEST_F(NetworkTick, AContactWithoutDeviceKeyIsMarkedButNotPinged) {
  types::Contact& c = add_friend(1, kPublic);
  c.pubkey.reset();
  network_tick(*app);
  EXPECT_TRUE(pings().empty());
  // The contact still uses up its turn: the ping time and back-off advance as if it had been
  // pinged, so it is not looked at afresh on every tick.
  EXPECT_EQ(app->contacts[0].last_ping_at, clock.monotonic_now());
  EXPECT_EQ(app->contacts[0].ping_backoff, 1);
  EXPECT_TRUE(testing::log_lines_starting("Status: pinged").empty());
}

// Where a due contact's pings go: the path, the LAN address, `ip`, or the
// relay alone; the lists and the flag with the first send; every other device
// (not the active one) at each of its addresses.
TEST_F(NetworkTick, APingGoesToThePathTheLanAddressAndIpWithTheListsOnTheFirstSend) {
  const SocketAddr lan = SocketAddr::v4({192, 168, 1, 20}, 4383);
  const SocketAddr path = SocketAddr::v4({198, 51, 100, 2}, 4000);
  const SocketAddr other_pub = SocketAddr::v4({198, 51, 100, 9}, 4383);
  const SocketAddr other_lan = SocketAddr::v4({10, 0, 0, 9}, 4383);
  types::Contact& c = add_friend(1, kPublic);
  c.lan_ip = network::Ipv4Octets{192, 168, 1, 20};
  c.lan_port = 4383;
  // The path is an address that no device entry lists, which sets it apart from the LAN and public
  // addresses of device 0x71.
  c.validated_path = types::ValidatedPath{path, clock.monotonic_now()};
  c.devices = {types::ContactDevice{kPublic, lan, Key32{0x71}},
               types::ContactDevice{other_pub, other_lan, Key32{0x72}},
               types::ContactDevice{SocketAddr::v4({198, 51, 100, 10}, 1), std::nullopt, Key32{0x73}}};
  // The third device is the active one, so its address must be missing from the sends below.
  c.active_device = Key32{0x73};
  app->lookup.local_ip = std::make_shared<network::FixedLocalIp>(network::Ipv4Octets{192, 168, 1, 7});
  network_tick(*app);
  // The order counts. The path goes first with the address list, then the LAN address and ip, then
  // the devices. A send carries the key of the device that lists its address, which is why both of
  // the contact's own addresses go out under 0x71 and come up again among the device entries.
  const std::vector<PingRequest> want = {
      // A public validated path: no relay; no device lists the path, so its probe names the contact's key.
      {{path}, {}, path, *c.pubkey, false, {*c.pubkey}},
      {{}, {}, lan, Key32{0x71}, false},
      {{}, {}, kPublic, Key32{0x71}, false},
      {{}, {}, kPublic, Key32{0x71}, false},  // the device entries: each at its public, then its LAN address
      {{}, {}, lan, Key32{0x71}, false},
      {{}, {}, other_pub, Key32{0x72}, false},
      {{}, {}, other_lan, Key32{0x72}, false},
  };
  EXPECT_EQ(pings(), want);
  EXPECT_TRUE(testing::log_lines_starting("PUNCH:").empty()) << "a path is not punched";
}

TEST_F(NetworkTick, WithoutAPathThePunchListIsTheRankedCandidatesThenIp) {
  network::Ipv6Octets six{0x20, 0x01, 0x0d, 0xb8};
  six[15] = 1;
  const SocketAddr v6 = SocketAddr::v6(six, 4383);
  const SocketAddr group = SocketAddr::v4({192, 168, 49, 5}, 4383);
  const SocketAddr lan = SocketAddr::v4({10, 0, 0, 4}, 4383);
  types::Contact& c = add_friend(1, kPublic);
  c.wfd_addr = group;
  // The first entry supplies the IPv6 and LAN candidates. The second holds only the unspecified
  // address, which must not become a candidate.
  c.devices = {types::ContactDevice{v6, lan, *c.pubkey},
               types::ContactDevice{SocketAddr::v4({0, 0, 0, 0}, 4383), std::nullopt, *c.pubkey}};
  network_tick(*app);
  const std::vector<PingRequest> sent = pings();
  ASSERT_EQ(sent.size(), 1u);
  // All candidates travel in one request: IPv6, LAN, group address, then ip, each paired with the
  // key it belongs to. Without a path the relay is asked too, so the contact's key also stands in
  // the second list.
  EXPECT_EQ(sent[0], (PingRequest{{v6, lan, group, kPublic}, {*c.pubkey}, kPublic, *c.pubkey, false,
                                  {*c.pubkey, *c.pubkey, *c.pubkey, *c.pubkey}}));
  EXPECT_EQ(testing::log_lines_starting("PUNCH:"),
            std::vector<std::string>{"PUNCH: 01abcdef probing " + v6.to_text() + " , " + lan.to_text() + " , " +
                                     group.to_text() + " , " + kPublic.to_text()});
}

TEST_F(NetworkTick, ARelayOnlyContactGetsOneRequestToNowhereWithItsDeviceKeys) {
  types::Contact& c = add_friend(1, std::nullopt);
  c.fleet_members = {Key32{0x61}, Key32{0x62}};
  c.refused_devices = {Key32{0x62}};
  network_tick(*app);
  // With no address known, the target is unspecified and the candidate list empty. The relay list
  // is the contact's own key followed by its fleet members, less the refused 0x62.
  EXPECT_EQ(pings(), (std::vector<PingRequest>{
                         {{}, {*c.pubkey, Key32{0x61}}, SocketAddr::v4({0, 0, 0, 0}, 0), *c.pubkey, false}}));
}

// A new contact record pings in the first run once it has a party id.
TEST_F(NetworkTick, ANewContactRecordIsPingedInTheFirstRun) {
  app->identity.user_identity_seed.reset();
  app->contacts.push_back(types::init_contact_record("bluecrane", Key32{0xB0}, Key32{0xB1}, clock));
  app->contacts.back().ip = kPublic;
  network_tick(*app);
  EXPECT_TRUE(pings().empty()) << "no party id of ours yet";
  app->identity.user_identity_seed = base::Secret<32>(Key32{0x11});
  // The clock has not moved since the first run, so a ping now shows that the run without a party
  // id did not use up the contact's turn.
  network_tick(*app);
  EXPECT_EQ(pings(), (std::vector<PingRequest>{{{kPublic}, {Key32{0xB1}}, kPublic, Key32{0xB1}, false, {Key32{0xB1}}}}));
}

TEST_F(NetworkTick, AClientOfAGroupAlsoBeaconsToItsOwner) {
  SessionRoots roots;
  // The handle hash of the session is what both beacons carry, 0x44 here.
  roots.parts[kHandleHashPart] = base::Secret<32>(Key32{0x44});
  app->live_session = roots;
  testing::LookupDouble lookup;
  const auto started = lookup.start_scoped(*app);
  // The first number tells the roles apart: 0 with our address ending in 7 is a client of the
  // owner at 1, while the later 1 with both addresses equal is the owner itself.
  network::wfd_set_status(app->services->wfd(), network::WfdStatus{0, {192, 168, 49, 7}, {192, 168, 49, 1}});
  network_tick(*app);
  const std::uint16_t port = app->lookup.query->port();
  std::vector<network::status::LanBeaconRequest> beacons;
  while (auto b = requests->lan_beacons.try_recv()) beacons.push_back(*b);
  // The first beacon names no destination; the second goes to the owner's address. Both announce
  // the port of the running lookup query.
  EXPECT_EQ(beacons, (std::vector<network::status::LanBeaconRequest>{
                         {std::nullopt, Key32{0x44}, port},
                         {SocketAddr::v4({192, 168, 49, 1}, 4383), Key32{0x44}, port}}));
  network::wfd_set_status(app->services->wfd(), network::WfdStatus{1, {192, 168, 49, 1}, {192, 168, 49, 1}});
  network_tick(*app);
  beacons.clear();
  while (auto b = requests->lan_beacons.try_recv()) beacons.push_back(*b);
  EXPECT_EQ(beacons.size(), 1u) << "the owner itself beacons once";
}

// Leaving the add flow ends its off-grid listen; the open house goes down
// unless the tick armed it for a stranded friend.
TEST_F(NetworkTick, LeavingTheAddFlowDisarmsItsOpenHouse) {
  // One row per screen. listening_after and armed_after are kept apart because the open house can
  // outlive the add flow's listen, as the last row shows.
  struct Case {
    const char* name;
    Screen screen;
    bool stranded_friend;
    bool listening_after;
    bool armed_after;
  };
  const std::vector<Case> cases = {
      {"still on Ready", Screen::ready(), false, true, true},
      {"still searching", Screen::searching(), false, true, true},
      {"a conversation opened", Screen::conversation(), false, false, false},
      {"settings, a friend stranded", Screen::settings(0), true, false, true},
  };
  app->services->relay_pipe_live()->store(false);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    app->contacts.clear();
    // Left over from an earlier case, this mark would make the open house look armed by the tick.
    app->open_house_armed = false;
    network::wfd_on_group(app->services->wfd(), false);
    logging::clear_log();
    if (k.stranded_friend) {
      add_friend(1, std::nullopt);
      // Lets the tick arm the open house for the stranded friend first, so that the add flow is
      // only its second user when it ends.
      network_tick(*app);
      (void)pings();
    }
    // The hasher's presence stands for a running listen. No handle is given to it, so its result
    // does not matter.
    app->offgrid_hash = std::make_unique<peers::OffGridHasher>([](std::string_view) { return Key32{}; });
    // Asking for the credentials is what puts the open house up here; in the cases without a
    // stranded friend nothing else does.
    network::wfd_open_house_credentials(app->services->wfd());
    app->screen = k.screen;
    network_tick(*app);
    EXPECT_EQ(app->offgrid_hash != nullptr, k.listening_after);
    EXPECT_EQ(app->services->wfd().open_house().has_value(), k.armed_after);
    EXPECT_EQ(testing::log_lines_starting("add-friend: left").size(), k.listening_after ? 0u : 1u);
    app->offgrid_hash.reset();
  }
}

TEST_F(NetworkTick, AGroupWhoseFriendsAllWentSilentIsRemoved) {
  network::WfdState& wfd = app->services->wfd();
  types::Contact& c = add_friend(1, std::nullopt);
  c.wfd_addr = SocketAddr::v4({192, 168, 49, 5}, 4383);
  c.online = true;
  network::wfd_mark_group_up(wfd);
  network_tick(*app);
  EXPECT_EQ(wfd.group_state(), network::WfdGroupState::up) << "a friend live on the group";
  // The group address stays on the contact. Going offline is enough to leave the group without a
  // live friend.
  app->contacts[0].online = false;
  network_tick(*app);
  EXPECT_EQ(wfd.group_state(), network::WfdGroupState::idle);
  EXPECT_EQ(testing::log_lines_starting("WFD: drained"),
            std::vector<std::string>{"WFD: drained + silent \u2014 removing group"});
  network_tick(*app);
  EXPECT_EQ(testing::log_lines_starting("WFD: drained").size(), 1u) << "once the group is down";
}

}  // namespace
}  // namespace qorvat::ui::sync
