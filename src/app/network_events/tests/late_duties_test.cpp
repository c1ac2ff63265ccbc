// The drain's late pre-loop duties: the avatar fetch duty (the vault, the
// peer asked once, then the discovery service), the off-grid add's proof
// intake, and an off-grid add that ends with the other program's beacon.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/eventually.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/app/network_events/late_duties.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "yelb/named_lists.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;
namespace ns = network::status;

// Fixture for the avatar fetch duty and the proof intake. SetUp gives the application an in-memory
// vault, receivers from which a test can read the requests it sends, and a nonzero peer port. The
// tests then call the duty directly with one StatusCall and move the manual clock themselves, so
// no drain or real waiting is involved in its timing.
class AvatarDuty : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    vault = attach_memory_vault();
    receivers.emplace(attach_network_requests());
    app->peer_port = 4383;
    app->worker_channels.emplace();
  }
  // One tag yields three neighbouring values: 0x10 gives identity key 0x10, identity hash 0x11 and
  // device key 0x12. Tags must therefore lie at least three apart. The tests copy the returned
  // contact, so later changes to the table do not reach their copy.
  types::Contact& contact(std::uint8_t tag) {
    types::Contact c;
    c.identity_key = filled(tag);
    c.identity_hash = filled(static_cast<std::uint8_t>(tag + 1));
    c.pubkey = filled(static_cast<std::uint8_t>(tag + 2));
    c.identity_signature.fill(0x0E);  // a pinned avatar
    c.clutch_state = types::ClutchState::Complete;
    c.ip = network::SocketAddr::v4({10, 0, 0, tag}, 4383);
    app->contacts.push_back(c);
    return app->contacts.back();
  }
  bool fetched(const types::Contact& c) const { return app->pinned_avatars_fetched.contains(c.identity_hash); }
  // Counting empties the channel, so each call reports just the asks sent since the last read.
  std::size_t asks() {
    std::size_t n = 0;
    while (receivers->avatar_request.try_recv()) ++n;
    return n;
  }
  yelb::MemoryVaultHandle vault;
  std::optional<ns::NetworkRequestReceivers> receivers;
  StatusCall call;
};

TEST_F(AvatarDuty, APeerIsAskedOnceThenTheFanOutFetchTakesOver) {
  const types::Contact peer = contact(0x10);
  avatar_fetch_duty(*app, call);
  // Taking the ask here also removes it from the channel, so the later asks() counts can show that
  // no second one was sent.
  auto asked = receivers->avatar_request.try_recv();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->addr, *peer.ip);
  EXPECT_EQ(asked->device_key, *peer.pubkey);
  EXPECT_FALSE(fetched(peer));
  // The limit is strict: at exactly 3 s the duty still waits for the peer, and at 3.001 s it marks
  // the avatar as fetched. Neither run sends another ask.
  clock.advance(3s);
  avatar_fetch_duty(*app, call);
  EXPECT_EQ(asks(), 0u);
  EXPECT_FALSE(fetched(peer)) << "3 s is still patience";
  clock.advance(1ms);
  avatar_fetch_duty(*app, call);
  EXPECT_EQ(asks(), 0u);
  EXPECT_TRUE(fetched(peer));
}

TEST_F(AvatarDuty, AStoredAvatarIsLoadedWithoutAskingAndTheVaultIsReadOnce) {
  const types::Contact stored = contact(0x20);
  ASSERT_TRUE(vault.vault->put(storage::entry_key("avatar", stored.identity_key), base::Bytes{1, 2, 3}));
  types::Contact pending = contact(0x30);
  // The change has to go to the table's entry, because pending is a copy. The copy keeps its old
  // clutch state, but the test goes on to use just its hash and key.
  app->contacts.back().clutch_state = types::ClutchState::Pending;
  avatar_fetch_duty(*app, call);
  EXPECT_EQ(asks(), 0u);
  EXPECT_TRUE(fetched(stored));
  EXPECT_TRUE(fetched(pending)) << "not a friend to ask yet: straight to the fan-out";
  // The cache keeps the negative answer as well as the positive one; without the false entry a
  // contact with no stored avatar would be looked up again on each run.
  EXPECT_EQ(app->avatar_presence_cache, (std::map<CallKey, bool>{{stored.identity_key, true}, {pending.identity_key, false}}));
  vault.service->plan(yelb::Fault::error(yelb::RequestKind::get, "would have been read again"));
  avatar_fetch_duty(*app, call);
  EXPECT_EQ(app->avatar_presence_cache.size(), 2u);
}

TEST_F(AvatarDuty, NobodyIsAskedWhileTheNetworkLinkIsDownAndEveryAvatarStopsTheDuty) {
  const types::Contact peer = contact(0x10);
  // With port 0 the duty must not record an ask either. A recorded one would count as the single
  // ask, and the peer would get none once the link is up.
  app->peer_port = 0;
  avatar_fetch_duty(*app, call);
  EXPECT_TRUE(app->avatar_asks.empty());
  app->peer_port = 4383;
  avatar_fetch_duty(*app, call);
  EXPECT_EQ(app->avatar_asks.size(), 1u);
  // The one contact now holds its avatar, so an empty cache after the run shows that the duty
  // stopped before it looked at the vault.
  app->contacts[0].avatar = base::Bytes{1};
  app->avatar_presence_cache.clear();
  avatar_fetch_duty(*app, call);
  EXPECT_TRUE(app->avatar_presence_cache.empty()) << "skipped whole";
}

TEST_F(AvatarDuty, TheOffGridProofIsTakenOnceAndItsChannelDropped) {
  // The hashing function is injected and returns a fixed value, so the proof is known in advance
  // whatever the handle.
  app->offgrid_hash = std::make_unique<peers::OffGridHasher>([](std::string_view) { return filled(0x7E); });
  // Nothing has been submitted yet. The intake must leave the hasher in place here, since the next
  // line uses it.
  take_add_friend_proof(*app, call);
  app->offgrid_hash->submit("zed");
  // The proof need not be ready at once, so the intake is repeated until it has moved the result
  // into pending_offgrid.
  ASSERT_TRUE(base::testing::eventually([&] {
    take_add_friend_proof(*app, call);
    return app->pending_offgrid.has_value();
  }));
  EXPECT_EQ(app->pending_offgrid->handle, "zed");
  EXPECT_EQ(app->pending_offgrid->proof, filled(0x7E));
  EXPECT_FALSE(app->offgrid_hash) << "a second proof is never read";
  EXPECT_EQ(testing::log_lines_starting("add-friend: proof"),
            std::vector<std::string>{"add-friend: proof derived for the off-grid add of zed"});
}

// Two peer applications, each started with its own tag. The test ticks them by hand and chooses
// which of them runs at each stage.
class OffGridAdd : public testing::PeerAppsTest {
 protected:
  testing::Peer a, b;
};

// A's user adds a handle while off the grid: its proof arrives on its channel,
// B's program beacons to A, and A makes, saves and announces the contact.
TEST_F(OffGridAdd, TheOtherProgramsBeaconCreatesTheContact) {
  start(a, 0x61);
  start(b, 0x62);
  const types::Id32 proof = filled(0x7E);
  a.app->offgrid_hash = std::make_unique<peers::OffGridHasher>([proof](std::string_view) { return proof; });
  a.app->offgrid_hash->submit("bob");
  // Only A is ticked, so its add is already waiting with the proof before B's beacon is sent.
  ASSERT_TRUE(tick_until({&a}, [&] { return a.app->pending_offgrid.has_value(); }));

  // The beacon goes straight to A's port on the loopback address and carries the proof A derived.
  // That equality is what ties it to the waiting add.
  ASSERT_TRUE(b.app->network_requests->lan_beacons.send(
      ns::LanBeaconRequest{network::SocketAddr::v4({127, 0, 0, 1}, a.app->peer_port), proof, b.app->peer_port}));
  ASSERT_TRUE(tick_until({&a, &b}, [&] { return !a.app->contacts.empty(); }));
  const types::Contact& c = a.app->contacts[0];
  EXPECT_EQ(c.identity_hash, proof);
  // A started with just a handle and its proof, so the device key and the address below come from
  // B's side.
  EXPECT_EQ(c.pubkey, b.device);
  EXPECT_EQ(c.lan_ip, (network::Ipv4Octets{127, 0, 0, 1}));
  EXPECT_EQ(c.lan_port, b.app->peer_port);
  EXPECT_FALSE(a.app->pending_offgrid);
  auto listed = yelb::load_contact_list(*a.h.vault);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].handle_proof, proof);
  a.app->tick(a.ctx);
  EXPECT_EQ(a.app->status_notice, "found bob nearby");
  EXPECT_EQ(testing::log_lines_starting("add-friend: bob found NEARBY"),
            std::vector<std::string>{"add-friend: bob found NEARBY (off-grid) \u2014 contact created from the beacon"});
}

}  // namespace
}  // namespace qorvat::ui
