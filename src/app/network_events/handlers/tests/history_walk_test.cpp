// The walk that fills a conversation's history backwards: one request in
// flight per conversation, to the friend itself when it is online with
// chains; a request nobody answers expires after 45 s and the next waits
// longer each time; nothing moves while a call's media runs; a walk parked on
// a history key resumes when that key changes.

#include <gtest/gtest.h>

#include <limits>

#include "base/testing/bytes.hpp"
#include "fleet_arm_fixture.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/network_events/handlers/history_arms.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using namespace std::chrono_literals;

class HistoryWalk : public FleetArmTest {
 protected:
  // Each test starts with a friend who is online, has an address and has chains whose id matches
  // its friendship_id. Tests then change one of these to show what the walk does without it.
  void SetUp() override {
    FleetArmTest::SetUp();
    types::Contact& f = app->contacts[kFriend];
    f.friendship_id = filled(0x31);
    f.online = true;
    f.ip = network::SocketAddr::v4({10, 0, 0, 7}, 4383);
    f.published_name = "Ada";
    const types::Id32 ours = *types::party_id(app->identity, false);
    auto chains = types::make_friendship_chains(filled(0x31), {ours, f.identity_key}, {}, {}, {}, {}, {});
    // The parking test fingerprints this same fill byte to stand for the key the walk was parked
    // on, so the two have to change together.
    chains.history_key = base::Secret<32>(filled(0x48));
    chains.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x4A)));
    app->friendships.emplace_back(filled(0x31), std::move(chains));
    // An armed state with no request pending lets the first step() ask at once, without moving the
    // clock.
    conversation_of(kFriend).history = conversation::HistoryState::armed();
  }
  conversation::HistoryState& walk() { return *conversation_of(kFriend).history; }
  // The history requests handed to the transfer layer by one run of the walk.
  std::vector<network::wire::HistReqFrame> step() {
    // One call is one run of the walk at the current fake time. Tests move the clock between calls
    // and read an empty result as "nothing asked". Frames that do not parse as history requests
    // are left out, so other traffic does not disturb the counts.
    ui::run_history_walk(*app, call);
    drain_worker();  // the frames are signed and sent there
    std::vector<network::wire::HistReqFrame> out;
    for (const auto& r : sent()) {
      if (auto f = network::wire::parse_hist_req(r.frame)) out.push_back(*f);
    }
    return out;
  }
};

TEST_F(HistoryWalk, TheFirstRequestAsksTheOnlineFriendForThePageBeforeTheHead) {
  auto sent_now = step();
  ASSERT_EQ(sent_now.size(), 1u);
  // The largest int64 serves as "before" when no page has been fetched yet: every possible time
  // lies below it, so the page ends at the newest row.
  EXPECT_EQ(sent_now[0].before, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(sent_now[0].limit, 50u);
  EXPECT_EQ(sent_now[0].tok, app->friendships[0].second.token) << "the token the friend's chains answer to";
  EXPECT_EQ(log_lines_starting("HISTORY: requesting page before HEAD from Ada").size(), 1u);
  ASSERT_TRUE(walk().pending_request);
  // The same request id has to appear in three places: the frame, the walk's pending request and
  // the app's request list.
  EXPECT_EQ(walk().pending_request->id, sent_now[0].rid);
  ASSERT_EQ(app->hist_requests.size(), 1u);
  EXPECT_EQ(app->hist_requests[0].rid, sent_now[0].rid);
  EXPECT_TRUE(step().empty()) << "one request in flight at a time";
}

// Each round starts with a request of age zero in flight, because the step() in the inner loop's
// condition is what sent it. The request survives 44 s and expires at 45 s, and the loop then
// counts the seconds until the next one goes out. The sixth round leaves a request in flight as
// well.
TEST_F(HistoryWalk, UnansweredRequestsExpireAfter45SecondsAndTheWaitsDoubleUpTo64Seconds) {
  ASSERT_EQ(step().size(), 1u);
  std::vector<int> waits;
  for (int expiry = 0; expiry < 6; ++expiry) {
    clock.advance(44s);
    EXPECT_TRUE(step().empty());
    EXPECT_TRUE(walk().pending_request) << "not expired before 45 s";
    clock.advance(1s);
    EXPECT_TRUE(step().empty());
    EXPECT_FALSE(walk().pending_request);
    int waited = 0;
    // The step runs before the clock moves, so a wait of 4 means empty runs at 0, 1, 2 and 3 s and
    // a request at 4 s. The bound of 200 ends the loop if the walk never asks again, and the
    // comparison below then fails instead of hanging.
    while (step().empty() && waited < 200) {
      clock.advance(1s);
      ++waited;
    }
    waits.push_back(waited);
  }
  // The waits are 2 s times a factor that doubles with the streak: 2x gives 4 s after the first
  // expiry and 32x gives 64 s after the fifth. The factor stays at 32 from there, which is why the
  // sixth wait is 64 s again and the log line for streak 6 still says 32x.
  EXPECT_EQ(waits, (std::vector<int>{4, 8, 16, 32, 64, 64}));
  EXPECT_EQ(log_lines_starting("HISTORY: in-flight request expired (streak 6) \u2014 next attempt 32x trickle out").size(),
            1u);
}

TEST_F(HistoryWalk, NothingMovesDuringACallsMediaPhase) {
  ASSERT_EQ(step().size(), 1u);
  app->services->network_tables().media->set_live_call(true);
  // This is well past the 45 s limit, so only the live call can be keeping the request pending.
  // Once the call is over, a single run expires it.
  clock.advance(100s);
  EXPECT_TRUE(step().empty());
  EXPECT_TRUE(walk().pending_request) << "nothing expires";
  app->services->network_tables().media->set_live_call(false);
  step();
  EXPECT_FALSE(walk().pending_request);
}

TEST_F(HistoryWalk, OldRequestsAreForgottenWhenTheNextIsRegistered) {
  // The two entries lie one second on either side of the 45 s limit. Registering a new request
  // drops the one aged 46 s and keeps the one aged 44 s, which stays in front while the new
  // request makes up the second entry.
  app->hist_requests.push_back({filled(0x01), filled(0x02), qxd::OrvenTime::now(clock) - 46 * qxd::OrvenTime::ticks_per_second});
  app->hist_requests.push_back({filled(0x03), filled(0x02), qxd::OrvenTime::now(clock) - 44 * qxd::OrvenTime::ticks_per_second});
  ASSERT_EQ(step().size(), 1u);
  ASSERT_EQ(app->hist_requests.size(), 2u);
  EXPECT_EQ(app->hist_requests[0].rid, filled(0x03));
}

TEST_F(HistoryWalk, AParkedWalkWaitsForTheHistoryKeyToChange) {
  walk().parked = true;
  // A count other than zero makes the reset on resuming visible.
  walk().page_count = 9;
  // The tag matches the key the fixture installed, so the first step finds nothing changed and the
  // walk stays parked.
  walk().parked_key_tag = sync::key_fingerprint(base::Secret<32>(filled(0x48)));
  EXPECT_TRUE(step().empty());
  EXPECT_TRUE(walk().parked);

  app->friendships[0].second.history_key = base::Secret<32>(filled(0x49));
  EXPECT_EQ(step().size(), 1u) << "resumed and asked in the same run";
  EXPECT_FALSE(walk().parked);
  EXPECT_EQ(walk().page_count, 0u);
  EXPECT_EQ(log_lines_starting("HISTORY: walk RESUMED \u2014 history key changed (was key#" +
                               sync::fingerprint_text(sync::key_fingerprint(base::Secret<32>(filled(0x48)))) + ")")
                .size(),
            1u);
}

TEST_F(HistoryWalk, AnOfflineFriendIsAskedThroughTheHistoryHostOrNotAtAll) {
  app->contacts[kFriend].online = false;
  auto via_host = step();
  ASSERT_EQ(via_host.size(), 1u);
  // The token is still that of the friend's chains although a sibling is asked, since it names the
  // conversation and not the device that answers.
  EXPECT_EQ(via_host[0].tok, app->friendships[0].second.token);
  EXPECT_EQ(log_lines_starting("HISTORY: requesting page before HEAD from ").size(), 1u);
  EXPECT_TRUE(log_lines_starting("HISTORY: requesting page before HEAD from Ada").empty());

  // The request sent above is still pending and would by itself keep the next step empty. Arming
  // the walk afresh leaves the missing host as the only reason.
  walk() = conversation::HistoryState::armed();
  for (auto& c : app->contacts) c.locked_out = c.sibling;
  EXPECT_TRUE(step().empty()) << "no host, an offline friend waits";
}

}  // namespace
}  // namespace qorvat::testing

namespace qorvat::testing {
namespace {

// The history host: the first sibling in the fleet, in contact order, of the
// first of three passes that finds one (online with an address; online or not
// yet heard with an address; the same through the relay alone).
class HistoryHost : public FleetArmTest {
 protected:
  // A fixed local address makes "in our LAN" the same on every machine that runs the test. Both
  // siblings start as heard, so a case that wants "not heard yet" has to clear the flag itself.
  void SetUp() override {
    FleetArmTest::SetUp();
    app->lookup.local_ip = std::make_shared<network::FixedLocalIp>(network::Ipv4Octets{192, 168, 1, 20});
    for (std::size_t i : {kSibling, kSibling2}) {
      app->contacts[i].presence_heard = true;
      app->contacts[i].devices.clear();
      app->contacts[i].fleet_members.clear();
    }
  }
  types::Contact& first() { return app->contacts[kSibling]; }
  types::Contact& second() { return app->contacts[kSibling2]; }
};

TEST_F(HistoryHost, IsTheFirstSiblingOfTheFirstPassThatFindsOne) {
  using Keys = std::vector<types::Id32>;
  struct Case {
    const char* what;
    std::function<void()> arrange;
    // The byte that fills the expected device id; the relay keys below are built from the same
    // byte.
    std::optional<std::uint8_t> host;  // its device, none: no host
    std::optional<network::SocketAddr> best;
    Keys relay;
  };
  const auto first_addr = network::SocketAddr::v4({10, 0, 0, 2}, 4383);
  const auto second_addr = network::SocketAddr::v4({10, 0, 0, 3}, 4383);
  // The relay column holds the host's device key, except where an online host has a LAN address
  // outside our network: there the list is empty. The same foreign LAN address on a sibling that
  // is not heard yet keeps its relay key.
  const std::vector<Case> cases = {
      {"both online", [] {}, kSiblingDev, first_addr, Keys{filled(kSiblingDev)}},
      {"a LAN address outside ours", [&] { first().lan_ip = network::Ipv4Octets{10, 0, 0, 2}; }, kSiblingDev,
       first_addr, Keys{}},
      {"a LAN address in ours", [&] { first().lan_ip = network::Ipv4Octets{192, 168, 1, 30}; }, kSiblingDev,
       first_addr, Keys{filled(kSiblingDev)}},
      {"the first offline", [&] { first().online = false; }, kSibling2Dev, second_addr, Keys{filled(kSibling2Dev)}},
      {"the first not heard yet, the second offline",
       [&] {
         first().online = second().online = false;
         first().presence_heard = false;
         first().lan_ip = network::Ipv4Octets{10, 0, 0, 2};
       },
       kSiblingDev, first_addr, Keys{filled(kSiblingDev)}},
      {"no address, not heard yet",
       [&] {
         // With no address, neither of the first two passes can take this sibling. The relay pass
         // does, so a host comes back and only its device and relay key are checked.
         first().online = second().online = false;
         first().presence_heard = false;
         first().ip.reset();
       },
       kSiblingDev, std::nullopt, Keys{filled(kSiblingDev)}},
      {"the first locked out", [&] { first().locked_out = true; }, kSibling2Dev, second_addr,
       Keys{filled(kSibling2Dev)}},
      {"both offline and heard", [&] { first().online = second().online = false; }, std::nullopt, std::nullopt, Keys{}},
  };
  // The arrange steps change the shared contacts in place. Restoring both copies before each case
  // keeps one case's changes out of the next.
  const types::Contact saved_first = first(), saved_second = second();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    first() = saved_first;
    second() = saved_second;
    c.arrange();
    const std::optional<sync::WalkCandidate> host = ui::choose_history_host(*app);
    ASSERT_EQ(host.has_value(), c.host.has_value());
    if (!host) continue;
    EXPECT_EQ(host->device, filled(*c.host));
    if (c.best) {
      EXPECT_EQ(host->best, *c.best);
    }
    EXPECT_EQ(host->relay_keys, c.relay);
  }
}

}  // namespace
}  // namespace qorvat::testing
