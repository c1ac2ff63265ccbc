// The chain-sync frames the program's own builder seals on the seal worker:
// what goes to which sibling, how the sibling opens them through its own drain,
// and the eggs the frames carry.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "base/testing/bytes.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/app/fleet/fleet_duties.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/header.hpp"
#include "sibling_pair_fixture.hpp"
#include "zemk/device_keys.hpp"
#include "zemk/epoch_seal.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using Key = std::array<std::uint8_t, 32>;
using Eggs = std::vector<std::pair<std::uint8_t, std::size_t>>;
namespace ns = network::status;

// Where a test lets B open a frame, B's seal uses this number too, so the secret alone decides.
constexpr std::uint64_t kEpoch = 5;

// The (scheme, length) of each egg a frame's header reserves.
Eggs egg_plan(base::ByteView doc) {
  Eggs out;
  auto header = qxd::QxdHeader::parse(doc);
  if (!header || !header->slots.eggs) return out;
  for (const qxd::EggLocation& e : header->slots.eggs->list()) out.emplace_back(e.scheme, e.len);
  return out;
}

// Every job posted to the worker so far has run.
void settle(const app::JobWorker& worker) {
  auto [tx, rx] = base::channel<bool>();
  ASSERT_TRUE(worker.post([tx = std::move(tx)]() mutable { (void)tx.send(true); }));
  (void)rx.recv();
}

class ChainSyncFrames : public SiblingPair {
 protected:
  void SetUp() override {
    SiblingPair::SetUp();
    // Must be set before a push, since the frames are sealed under a key drawn from this epoch's
    // secret.
    a.app->fleet_epoch_seal = ::zemk::FleetEpochSeal{kEpoch, base::Secret<32>(epoch_secret)};
    // Two more siblings of A, beside B.
    for (std::uint8_t tag : {0x71, 0x72}) {
      // The tag fills the sibling's key and also ends its address, so a send can be traced back to
      // its sibling.
      types::Contact c = session::fresh_sibling(filled(tag), hp, qxd::OrvenTime::now(clock));
      c.clutch_state = types::ClutchState::Complete;
      c.ip = network::SocketAddr::v4({203, 0, 113, tag}, 4383);
      a.app->contacts.push_back(std::move(c));
    }
  }

  // A friendship of A with a friend: both lanes open, ours advanced once.
  types::FriendshipChains& add_friendship(std::uint8_t id) {
    // The friend's key follows from the id: 0x01 gives 0xB1 and 0x02 gives 0xB2, while A's side
    // stays 0xA0.
    types::FriendshipChains c =
        types::make_friendship_chains(filled(id), {filled(0xA0), filled(static_cast<std::uint8_t>(id + 0xB0))}, {}, {},
                                      {}, {}, {});
    c.lane_root = base::Secret<32>(filled(0x51));
    EXPECT_TRUE(types::open_lane(c, filled(0xA0), types::kCurrentEra));
    EXPECT_TRUE(types::open_lane(c, filled(static_cast<std::uint8_t>(id + 0xB0)), types::kCurrentEra));
    types::advance_lane(c, filled(0xA0), qxd::OrvenTime::e6(1), {}, {}, clock);
    a.app->friendships.emplace_back(filled(id), std::move(c));
    // The reference leads into the list, and a later call may move its elements, so tests copy the
    // token at once.
    return a.app->friendships.back().second;
  }

  // The tick's push from A, built on A's seal worker: what A handed the network thread.
  std::vector<ns::PtSendRequest> push() {
    ui::sync::chain_sync_push(*a.app);
    // The frames are built on the worker, so what was sent can be read just after it has caught
    // up.
    settle(a.app->seal_worker);
    return sent(a);
  }

  // B's drain takes the frame as the network thread reports it, opens it on
  // B's seal worker and applies what opened.
  void receive_at_b(const base::Bytes& frame) {
    auto parsed = network::wire::parse_chain_sync(frame);
    // A failed assertion here leaves this helper alone; the calling test runs on and fails again
    // at its own checks.
    ASSERT_TRUE(parsed) << parsed.error().text;
    deliver(b, ns::ChainSyncReceived{parsed->data, parsed->tok, parsed->ek, parsed->sender});
    settle(b.app->seal_worker);
    (void)ui::check_status_updates(*b.app);
  }

  bool b_holds(std::uint8_t id) const {
    return std::ranges::any_of(b.app->friendships, [&](const auto& f) { return f.first == filled(id); });
  }

  Key epoch_secret = filled(0x5E);
};

TEST_F(ChainSyncFrames, TwoFriendshipsGoToThreeSiblingsAsSixTransfersOfOneFrameEach) {
  const Key first_token = add_friendship(0x01).token;
  const Key second_token = add_friendship(0x02).token;
  const std::vector<ns::PtSendRequest> sends = push();
  // Two friendships times three siblings.
  ASSERT_EQ(sends.size(), 6u);

  // Contact 0 is B, which the base fixture provides; 1 and 2 are the siblings added in SetUp.
  const std::vector<Key> siblings = {b.key, a.app->contacts[1].pubkey.value(), a.app->contacts[2].pubkey.value()};
  for (std::size_t f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    for (std::size_t s = 0; s < 3; ++s) {
      // Sends are grouped by friendship, then by sibling: the second friendship's frame to the
      // third sibling is at 3 * 1 + 2 = 5.
      const ns::PtSendRequest& r = sends[3 * f + s];
      EXPECT_EQ(r.recipient_key, siblings[s]);
      EXPECT_EQ(r.frame, sends[3 * f].frame) << "one frame per friendship, the same bytes to every sibling";
      EXPECT_FALSE(r.tag);
    }
    auto parsed = network::wire::parse_chain_sync(sends[3 * f].frame);
    ASSERT_TRUE(parsed) << parsed.error().text;
    EXPECT_EQ(parsed->sender, a.key);
    EXPECT_EQ(parsed->ek, kEpoch);
    EXPECT_EQ(parsed->tok, f == 0 ? first_token : second_token);
    EXPECT_EQ(egg_plan(sends[3 * f].frame), (Eggs{{0, 64}})) << "an Ed25519-only device signs with that egg alone";
  }
  // Sends 0 and 3 go to the same sibling, so the difference comes from the friendship.
  EXPECT_NE(sends[0].frame, sends[3].frame);
  EXPECT_EQ(sends[0].addr, network::SocketAddr::v4({203, 0, 113, 20}, 4383));
  EXPECT_EQ(sends[1].addr, network::SocketAddr::v4({203, 0, 113, 0x71}, 4383));
}

TEST_F(ChainSyncFrames, TheSiblingOpensTheFrameOnlyUnderTheSameEpochsKey) {
  struct Case {
    const char* name;
    Key secret;
    bool adopted;
  };
  const Case cases[] = {
      {"the same epoch", filled(0x5E), true},
      {"the same number from another secret", filled(0x5F), false},
  };
  add_friendship(0x01);
  // One push serves both cases, so B gets the same bytes and differs just in the secret it holds.
  const std::vector<ns::PtSendRequest> sends = push();
  ASSERT_EQ(sends.size(), 3u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Log and friendships are emptied for each case, or the chains adopted in the first would
    // still be there in the second.
    logging::clear_log();
    b.app->friendships.clear();
    // The epoch number matches in both cases, so a refusal must come from the key and not from a
    // number check.
    b.app->fleet_epoch_seal = ::zemk::FleetEpochSeal{kEpoch, base::Secret<32>(c.secret)};
    receive_at_b(sends[0].frame);
    EXPECT_EQ(b_holds(0x01), c.adopted);
    // Counting the log line shows that the frame reached the opening step and failed there, rather
    // than being lost earlier.
    EXPECT_EQ(log_lines_starting("CHAIN-SYNC: blob failed to open under the epoch chain_sync key").size(),
              c.adopted ? 0u : 1u);
  }
}

TEST_F(ChainSyncFrames, TheSameChainsSealTwiceUnderFreshNoncesThatOpenAlike) {
  add_friendship(0x01);
  const std::vector<ns::PtSendRequest> first = push();
  // Both records of what has been pushed are emptied, so that the unchanged chains go out again.
  a.app->chain_sync_pushed.clear();
  a.app->chain_sync_lanes.clear();
  const std::vector<ns::PtSendRequest> second = push();
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 3u);
  auto one = network::wire::parse_chain_sync(first[0].frame);
  auto two = network::wire::parse_chain_sync(second[0].frame);
  ASSERT_TRUE(one && two);
  // The sealed bytes must differ although the chains did not change between the pushes.
  EXPECT_NE(one->data, two->data);
  const base::Secret<32> key = ::zemk::chain_sync_key(std::span<const std::uint8_t, 32>(epoch_secret));
  auto opened_one = primitives::open_box(key.span(), one->data);
  auto opened_two = primitives::open_box(key.span(), two->data);
  ASSERT_TRUE(opened_one && opened_two);
  // Sealing adds 40 bytes, so a document of 100 bytes would travel as 140.
  EXPECT_EQ(one->data.size(), opened_one->size() + 40);
  EXPECT_EQ(two->data.size(), opened_two->size() + 40);
  // Both hold the one chain state (each document stamped when it was encoded).
  auto decoded_one = types::decode_friendship_chains(*opened_one);
  auto decoded_two = types::decode_friendship_chains(*opened_two);
  ASSERT_TRUE(decoded_one && decoded_two);
  EXPECT_EQ(decoded_one->friendship_id, filled(0x01));
  // The opened documents carry their own stamps, so they are decoded and encoded again under one
  // clock before being compared.
  EXPECT_EQ(types::encode_friendship_chains(*decoded_one, clock), types::encode_friendship_chains(*decoded_two, clock));
}

class ChainSyncFramesFullKeys : public ChainSyncFrames {
 protected:
  // Replaces the key set the base fixture gives A. The fixed input keeps the keys the same from
  // run to run.
  zemk::DeviceSigner keys_a() override {
    return zemk::DeviceSigner::full(zemk::derive_device_keys(base::Bytes{'c', 'h', 'a', 'i', 'n', 's'}));
  }
};

TEST_F(ChainSyncFramesFullKeys, TheInstalledFullKeySetAddsTheFalconEggNeverSphincs) {
  add_friendship(0x01);
  const std::vector<ns::PtSendRequest> sends = push();
  ASSERT_EQ(sends.size(), 3u);
  // Two eggs, 64 bytes under scheme 0 and 666 under scheme 1; a third would make the lists differ.
  EXPECT_EQ(egg_plan(sends[0].frame), (Eggs{{0, 64}, {1, 666}}));
  EXPECT_TRUE(network::wire::parse_chain_sync(sends[0].frame));

  // A batch made without the installed keys, or signed by another key, carries
  // the Ed25519 egg alone.
  struct Case {
    const char* name;
    bool installed;
    std::optional<Key> signer_seed;
  };
  // The first case takes the installed keys away, the second keeps them but signs with a foreign
  // key. Together they show that the extra egg needs both the key set and its own signer.
  const Case cases[] = {{"no installed key set", false, std::nullopt}, {"another signer", true, filled(0x5A)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [tx, rx] = base::channel<ns::PtSendRequest>();
    // The batch is put together by hand because an ordinary push would take signer and key set
    // from A's services.
    ui::sync::ChainSyncBatch batch{
        std::move(tx),
        {{a.app->friendships[0].second, filled(0x01), 1}},
        ::zemk::chain_sync_key(std::span<const std::uint8_t, 32>(epoch_secret)),
        kEpoch,
        c.signer_seed ? primitives::Ed25519KeyPair::from_seed(*c.signer_seed) : a.app->services->device_keys()->ed25519(),
        {{b.key, network::SocketAddr::v4({203, 0, 113, 20}, 4383), {}, std::nullopt}},
        c.installed ? a.app->services->device_keys_handle() : nullptr};
    // Runs on the test's own thread, so the frame is ready for try_recv without settling a worker.
    ui::sync::build_chain_sync_frames(std::move(batch));
    auto r = rx.try_recv();
    ASSERT_TRUE(r);
    EXPECT_EQ(egg_plan(r->frame), (Eggs{{0, 64}}));
    auto parsed = network::wire::parse_chain_sync(r->frame);
    ASSERT_TRUE(parsed) << parsed.error().text;
    // The sender named in the frame follows the key that signed it, even where A's full key set is
    // installed.
    EXPECT_EQ(parsed->sender, c.signer_seed ? primitives::Ed25519KeyPair::from_seed(*c.signer_seed).public_key() : a.key);
  }
}

}  // namespace
}  // namespace qorvat::testing
