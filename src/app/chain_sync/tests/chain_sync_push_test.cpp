// The chain-sync push of the tick: which friendships and lanes count as moved,
// the bookkeeping of what was pushed, the sibling targets and the batch handed
// to the builder on the seal worker.

#include <gtest/gtest.h>

#include <chrono>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/app/fleet/fleet_duties.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui::sync {
namespace {

using base::testing::filled;
using network::SocketAddr;

// Drives `chain_sync_push` on an app whose batch builder is replaced by a channel, so a test sees
// the checkpoints and targets handed over instead of sealed frames. SetUp supplies the epoch seal,
// fleet key and network requests; a test then adds siblings and friendships, advances lanes and
// pushes. What was pushed is remembered in `chain_sync_pushed`, by friendship, and
// `chain_sync_lanes`, by lane, and the next push is measured against both. Batches pass through
// the seal worker, so `built` has to wait for it before it reads the channel.
class ChainSyncPush : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    requests.emplace(attach_network_requests());
    app->fleet_epoch_seal = ::zemk::FleetEpochSeal{7, base::Secret<32>(filled(0x5E))};
    app->services->fleet_key().set(base::Secret<32>(filled(0xF1)));
    auto [tx, rx] = base::channel<ChainSyncBatch>();
    batches_rx.emplace(std::move(rx));
    app->fleet_seams.build_chain_sync = [tx](ChainSyncBatch b) mutable { (void)tx.send(std::move(b)); };
    app->lookup.local_ip = std::make_shared<network::FixedLocalIp>(network::Ipv4Octets{192, 168, 1, 20});
  }

  // A friendship of parties A (0xA0) and B (0xB0) whose two lanes are open at position 0.
  types::FriendshipChains& add_friendship(std::uint8_t id) {
    types::FriendshipChains c = types::make_friendship_chains(filled(id), {filled(0xA0), filled(0xB0)}, {}, {}, {}, {}, {});
    c.lane_root = base::Secret<32>(filled(0x51));
    EXPECT_TRUE(types::open_lane(c, filled(0xA0), types::kCurrentEra));
    EXPECT_TRUE(types::open_lane(c, filled(0xB0), types::kCurrentEra));
    app->friendships.emplace_back(filled(id), std::move(c));
    // The reference points into `app->friendships`, so finish with it before adding another
    // friendship, which may move the elements.
    return app->friendships.back().second;
  }
  // One call moves the lane by one position and also moves the friendship's change counter: a lane
  // opened at 0 stands at 1 after the first call and at 2 after the second.
  void advance(types::FriendshipChains& c, std::uint8_t lane) {
    types::advance_lane(c, filled(lane), qxd::OrvenTime::e6(1), {}, {}, clock);
  }
  // One tag yields three ids: 0x10 gives identity key 0x10, public key 0x11 and friendship id
  // 0x12. Tags in one test must therefore lie at least three apart, and `add_friendship(0x12)`
  // would be the friendship with this very sibling.
  types::Contact& add_sibling(std::uint8_t tag, std::optional<SocketAddr> ip, std::vector<std::uint8_t> devices) {
    types::Contact c;
    c.sibling = true;
    c.identity_key = filled(tag);
    c.pubkey = filled(static_cast<std::uint8_t>(tag + 1));
    c.friendship_id = filled(static_cast<std::uint8_t>(tag + 2));
    c.ip = ip;
    for (std::uint8_t d : devices) c.devices.push_back(types::ContactDevice{std::nullopt, std::nullopt, filled(d)});
    app->contacts.push_back(std::move(c));
    return app->contacts.back();
  }

  // The batches the builder received, once every job posted so far has run.
  std::vector<ChainSyncBatch> built() {
    // A marker job queued behind the pushes: once it has answered, the jobs posted before it have
    // run, so an empty list really means that no batch was built.
    auto [done_tx, done_rx] = base::channel<bool>();
    EXPECT_TRUE(app->seal_worker.post([tx = std::move(done_tx)]() mutable { (void)tx.send(true); }));
    (void)done_rx.recv();
    // The channel is drained, so a second call reports only the batches built since the first.
    std::vector<ChainSyncBatch> out;
    while (auto b = batches_rx->try_recv()) out.push_back(std::move(*b));
    return out;
  }
  static std::vector<std::string> sync_lines() { return lines_starting("CHAIN-SYNC:"); }

  std::optional<network::status::NetworkRequestReceivers> requests;
  std::optional<base::Receiver<ChainSyncBatch>> batches_rx;
};

TEST_F(ChainSyncPush, OneMovedLaneOfTwoGoesOutAsItsCheckpointUnderTheReceiversKey) {
  add_sibling(0x10, std::nullopt, {0x31});
  types::FriendshipChains& c = add_friendship(0x01);
  advance(c, 0xA0);
  chain_sync_push(*app);

  // The friendship is named by the first four bytes of its id in hex, hence 01010101 for an id
  // filled with 0x01.
  EXPECT_EQ(sync_lines(), std::vector<std::string>{
                              "CHAIN-SYNC: pushing 1 changed lane(s) for 01010101 to 1 sibling(s) (per-lane checkpoint)"});
  auto batches = built();
  ASSERT_EQ(batches.size(), 1u);
  const ChainSyncBatch& b = batches[0];
  ASSERT_EQ(b.checkpoints.size(), 1u);
  EXPECT_EQ(b.checkpoints[0].friendship_id, filled(0x01));
  EXPECT_EQ(b.checkpoints[0].lanes, 1u);
  // Lane B is still at position 0 and is left out of the checkpoint altogether, although the
  // friendship has both lanes.
  EXPECT_EQ(b.checkpoints[0].chains.lane_labels, std::vector<Id32>{filled(0xA0)});
  EXPECT_EQ(b.checkpoints[0].chains.positions, std::vector<std::uint64_t>{1});
  EXPECT_EQ(b.epoch, 7u);
  EXPECT_EQ(b.device.public_key(), app->services->device_keys()->ed25519().public_key());

  // The receiving sibling's derivation, byte by byte.
  base::Bytes input;
  // The key input is spelled out here instead of calling the `zemk` helper, so a changed label or
  // order in that helper fails the test even if sender and receiver would still agree with each
  // other.
  for (char ch : std::string_view("QORVAT_FLEET_EPOCH_SEAL_v")) input.push_back(static_cast<std::uint8_t>(ch));
  input.push_back(1);
  const auto secret = filled(0x5E);
  input.insert(input.end(), secret.begin(), secret.end());
  for (char ch : std::string_view("chain_sync")) input.push_back(static_cast<std::uint8_t>(ch));
  const auto want = primitives::blake3(input);
  EXPECT_TRUE(std::ranges::equal(b.key.span(), want));

  EXPECT_EQ(app->chain_sync_pushed.at(filled(0x01)), c.change_counter);
  EXPECT_EQ(app->chain_sync_lanes.at(LaneKey{filled(0x01), filled(0xA0)}), 1u);
  // A lane that was never pushed has no entry at all, rather than an entry of 0.
  EXPECT_FALSE(app->chain_sync_lanes.contains(LaneKey{filled(0x01), filled(0xB0)}));
}

TEST_F(ChainSyncPush, AnUnmovedCounterProducesNothingAndAMovedOneWithoutLanesOnlyRecordsIt) {
  add_sibling(0x10, std::nullopt, {0x31});
  types::FriendshipChains& c = add_friendship(0x01);
  advance(c, 0xA0);
  chain_sync_push(*app);
  ASSERT_EQ(built().size(), 1u);

  logging::clear_log();
  chain_sync_push(*app);
  EXPECT_TRUE(built().empty()) << "the counter did not move";
  EXPECT_TRUE(sync_lines().empty());

  types::mark_changed(c, clock);  // a change that moves no lane
  chain_sync_push(*app);
  EXPECT_TRUE(built().empty());
  EXPECT_TRUE(sync_lines().empty());
  // The new counter is recorded although nothing was sent; otherwise each later tick would compare
  // the lanes again for the same change.
  EXPECT_EQ(app->chain_sync_pushed.at(filled(0x01)), c.change_counter);
  EXPECT_EQ(app->chain_sync_lanes.size(), 1u);

  // Lane A goes from 1 to 2 against a recorded 1, lane B from 0 to 1 with no record, so both count
  // as moved.
  advance(c, 0xA0);
  advance(c, 0xB0);
  chain_sync_push(*app);
  auto batches = built();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].checkpoints[0].lanes, 2u) << "both lanes moved past their pushed positions";
  EXPECT_EQ(app->chain_sync_lanes.at(LaneKey{filled(0x01), filled(0xA0)}), 2u);
}

TEST_F(ChainSyncPush, WithoutASiblingContactNothingHappensNotEvenBookkeeping) {
  types::FriendshipChains& c = add_friendship(0x01);
  advance(c, 0xA0);
  chain_sync_push(*app);
  EXPECT_TRUE(built().empty());
  EXPECT_TRUE(sync_lines().empty());
  // Were the counter recorded here, a sibling added later would find the friendship already
  // counted as pushed and get nothing until its next change.
  EXPECT_TRUE(app->chain_sync_pushed.empty());
  EXPECT_TRUE(app->chain_sync_lanes.empty());
}

TEST_F(ChainSyncPush, WithoutEpochSealFleetKeyOrNetworkNothingHappens) {
  add_sibling(0x10, std::nullopt, {0x31});
  types::FriendshipChains& c = add_friendship(0x01);
  advance(c, 0xA0);
  // One requirement is taken away at a time and put back before the next, so each refusal has a
  // single cause.
  app->fleet_epoch_seal.reset();
  chain_sync_push(*app);
  app->fleet_epoch_seal = ::zemk::FleetEpochSeal{7, base::Secret<32>(filled(0x5E))};
  auto network = std::move(app->network_requests);
  app->network_requests.reset();
  chain_sync_push(*app);
  EXPECT_TRUE(app->chain_sync_pushed.empty());
  app->network_requests = std::move(network);
  chain_sync_push(*app);
  // The lane is still waiting after the refused pushes and goes out now. The single batch also
  // proves that neither of them built one, as the channel was not read in between.
  EXPECT_EQ(built().size(), 1u);
}

TEST_F(ChainSyncPush, BootedSiblingsAndSiblingsWithoutKeyAreNoTargetsButTheLanesCountAsPushed) {
  // Both contacts are siblings, so the push does run, unlike with no sibling contact at all; they
  // only drop out when targets are chosen, which leaves a count of 0 in the log.
  add_sibling(0x10, std::nullopt, {0x31}).locked_out = true;
  add_sibling(0x20, std::nullopt, {0x32}).pubkey.reset();
  types::FriendshipChains& c = add_friendship(0x01);
  advance(c, 0xB0);
  chain_sync_push(*app);
  EXPECT_EQ(sync_lines(), std::vector<std::string>{
                              "CHAIN-SYNC: pushing 1 changed lane(s) for 01010101 to 0 sibling(s) (per-lane checkpoint)"});
  EXPECT_TRUE(built().empty());
  // The position is recorded as pushed, so the same state is not offered again until something in
  // the friendship changes.
  EXPECT_EQ(app->chain_sync_pushed.at(filled(0x01)), c.change_counter);
  EXPECT_EQ(app->chain_sync_lanes.at(LaneKey{filled(0x01), filled(0xB0)}), 1u);
}

// The chain sync reaches the siblings as every sibling frame does: the relay
// backs a sibling up unless its recorded path needs none.
TEST_F(ChainSyncPush, TargetsTakeDeviceKeysUnlessTheRecordedPathCarries) {
  const SocketAddr far = SocketAddr::v4({203, 0, 113, 4}, 4383);
  const SocketAddr near = SocketAddr::v4({192, 168, 1, 77}, 4383);
  const SocketAddr foreign = SocketAddr::v4({192, 168, 7, 77}, 4383);
  const auto path = [](types::Contact& c, SocketAddr at) {
    c.validated_path = types::ValidatedPath{at, std::chrono::steady_clock::time_point{}};
  };
  add_sibling(0x10, std::nullopt, {0x31, 0x31, 0x32});  // no address, device keys
  add_sibling(0x20, std::nullopt, {});                  // its own key alone, for the relay
  path(add_sibling(0x30, far, {0x33}), far);            // a public path: no keys needed
  path(add_sibling(0x40, near, {0x34}), near);          // a path in our LAN: none either
  add_sibling(0x50, far, {0x36});                       // an address but no path recorded: keys too
  path(add_sibling(0x60, foreign, {0x37}), foreign);    // a path on another LAN: keys too
  types::FriendshipChains& c = add_friendship(0x01);
  advance(c, 0xA0);
  chain_sync_push(*app);

  auto batches = built();
  ASSERT_EQ(batches.size(), 1u);
  // A target holds the public key (tag + 1), the address and the keys for the relay. Those start
  // with the sibling's own key, then its devices without repeats: 0x31, 0x31, 0x32 under tag 0x10
  // become 0x11, 0x31, 0x32. An empty list means that the direct path is enough. The whole vector
  // is compared, so targets must also keep the order of the contacts.
  const std::vector<ChainSyncTarget> want = {
      {filled(0x11), std::nullopt, {filled(0x11), filled(0x31), filled(0x32)}},
      {filled(0x21), std::nullopt, {filled(0x21)}},
      {filled(0x31), far, {}},
      {filled(0x41), near, {}},
      {filled(0x51), far, {filled(0x51), filled(0x36)}},
      {filled(0x61), foreign, {filled(0x61), filled(0x37)}},
  };
  EXPECT_EQ(batches[0].targets, want);
  EXPECT_EQ(sync_lines().at(0),
            "CHAIN-SYNC: pushing 1 changed lane(s) for 01010101 to 6 sibling(s) (per-lane checkpoint)");
}

TEST_F(ChainSyncPush, TheFriendshipsAmongOurOwnDevicesAreNeverPushed) {
  types::Contact& s = add_sibling(0x10, std::nullopt, {0x31});
  // 0x12 is the friendship id that `add_sibling(0x10, ...)` gave its contact, which is what marks
  // these chains as our own.
  types::FriendshipChains& ours = add_friendship(0x12);
  ASSERT_EQ(*s.friendship_id, filled(0x12));
  advance(ours, 0xA0);
  // A second, ordinary friendship moves as well, so the push has something to send and the absence
  // of the first is a choice, not an idle run.
  types::FriendshipChains& theirs = add_friendship(0x02);
  advance(theirs, 0xA0);
  chain_sync_push(*app);
  auto batches = built();
  ASSERT_EQ(batches.size(), 1u);
  ASSERT_EQ(batches[0].checkpoints.size(), 1u);
  EXPECT_EQ(batches[0].checkpoints[0].friendship_id, filled(0x02));
  EXPECT_FALSE(app->chain_sync_pushed.contains(filled(0x12)));
}

}  // namespace
}  // namespace qorvat::ui::sync
