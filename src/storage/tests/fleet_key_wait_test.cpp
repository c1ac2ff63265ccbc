/*
 * Runs the fleet key wait on the test's own thread against a fake service and a manual clock, so
 * fifteen minutes of polling pass without real waiting. The fixture prepares a fan-out frame that
 * holds the key for `me`, and each job polls until it can deliver that key over its channel or
 * gives up. The tests then look at the request count, the time slept, the channel's end state and
 * the recorded wake codes.
 */
#include "base/testing/bytes.hpp"
#include "qorvat/storage/fleet_key_wait.hpp"

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/fleet_sign.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::storage {
namespace {

using zemk::Key32;

using base::testing::filled;

class FleetKeyWaitTest : public ::testing::Test {
 protected:
  // The order matters: the chain is signed and stored first, then the key is sealed for both
  // members, and the frame is built from those wraps.
  void SetUp() override {
    // A one-device fleet whose member publishes a fan-out for itself and `me`.
    const zemk::DeviceSigner founder = zemk::DeviceSigner::ed25519_only(founder_key);
    const zemk::FleetOp genesis =
        zemk::sign_fleet_op(founder, hp, Key32{}, zemk::FleetOpKind::genesis, founder_key.public_key(), 1,
                            founder_key.public_key(), filled(0x77), std::nullopt, std::nullopt, std::nullopt, 1);
    service.store_fleet_chain(hp, std::span<const zemk::FleetOp>(&genesis, 1));
    const std::vector<Key32> members{founder_key.public_key(), me.public_key()};
    auto wraps = zemk::seal_fanout(hp, key.span(), members, filled(0x33)).value();
    frame = zemk::encode_fanout_frame(1, zemk::fleet_key_fingerprint(key.span()), founder_key.public_key(),
                                      zemk::epoch_key_bundle(key.span()).entries(), wraps);
  }
  // The job takes over the sender, so the channel closes once the job is gone. It also refers to
  // the fixture's clock and `wakes`, so it must not outlive the fixture.
  FleetKeyWaitJob job(base::Sender<FleetKeyArrived> tx) {
    base::Secret<96> identity;
    std::fill_n(identity.data(), 32, 0x33);
    // A marker in the last byte, used to check that the identity arrives with the key.
    identity[95] = 0xEE;
    return FleetKeyWaitJob{true, service.endpoint(), hp, me, identity, std::move(tx),
                           [this](std::uint32_t code) { wakes.push_back(code); }, &clock};
  }

  zemk::testing::FakeZemkService service;
  base::ManualClock clock;
  Key32 hp = filled(0x11);
  primitives::Ed25519KeyPair founder_key = primitives::Ed25519KeyPair::from_seed(filled(0xA1));
  primitives::Ed25519KeyPair me = primitives::Ed25519KeyPair::from_seed(filled(0xB2));
  zemk::FleetKey key{filled(0x42)};
  base::Bytes frame;
  std::vector<std::uint32_t> wakes;
};

TEST_F(FleetKeyWaitTest, DeliversOnTheThirdAttemptOnce) {
  int asked = 0;
  service.on("fanout_get", [&](zemk::testing::FakeZemkService& s, const zemk::testing::ServiceRequest&) {
    // Refuses twice with `not_found`, which the wait must treat as a reason to try again.
    if (++asked < 3) return s.refuse("not_found");
    qxd::QxdSection out("fanout");
    out.add_value("bl", qxd::QxdType::bytes(qxd::Kind::ge, frame));
    return s.reply(std::move(out));
  });
  auto [tx, rx] = base::channel<FleetKeyArrived>();
  wait_for_fleet_key(job(std::move(tx)));
  EXPECT_EQ(asked, 3);
  // Three attempts at two seconds each: the first one is preceded by a sleep too, or the total
  // would be 4.
  EXPECT_EQ(clock.slept(), std::chrono::seconds(6));
  auto got = rx.try_recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->key, key);
  EXPECT_EQ(got->identity[95], 0xEE);
  EXPECT_FALSE(rx.try_recv());
  EXPECT_EQ(wakes, std::vector<std::uint32_t>{4});
}

TEST_F(FleetKeyWaitTest, GivesUpAfter450AttemptsWithoutAMessage) {
  auto [tx, rx] = base::channel<FleetKeyArrived>();
  wait_for_fleet_key(job(std::move(tx)));
  // No `fanout_get` handler is installed here, so no key ever arrives: 450 attempts at two seconds
  // make the 900 below.
  EXPECT_EQ(service.count("fanout_get"), 450u);
  EXPECT_EQ(clock.slept(), std::chrono::seconds(900));
  // `closed` shows that the sender was released without a message, so a receiver can tell giving
  // up from still waiting.
  EXPECT_EQ(rx.try_recv().error(), base::RecvError::closed);
  EXPECT_TRUE(wakes.empty());
}

TEST_F(FleetKeyWaitTest, DisabledJobOnlyReleasesItsChannel) {
  auto [tx, rx] = base::channel<FleetKeyArrived>();
  auto j = job(std::move(tx));
  j.enabled = false;
  wait_for_fleet_key(std::move(j));
  // A disabled job must not contact the service even once.
  EXPECT_EQ(service.count("fanout_get"), 0u);
  EXPECT_EQ(rx.try_recv().error(), base::RecvError::closed);
}

}  // namespace
}  // namespace qorvat::storage
