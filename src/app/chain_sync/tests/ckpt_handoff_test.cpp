// The root hand-off after a mint: the checkpoint worker's result taken by the
// pump's step, the sealed root in a signed "ckpt_root" sent to the siblings
// (one egg with the Ed25519 key alone, two with the whole key set), and
// nothing for an adopted epoch or one without a previous epoch.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/fn_dsa.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/app/chain_sync/checkpoint_step.hpp"
#include "qorvat/app/chain_sync/ckpt_handoff.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/header.hpp"
#include "qxd/signatures.hpp"

namespace qorvat::ui::sync {
namespace {

using base::testing::filled;

::zemk::DeviceSigner handoff_whole_key_set(const primitives::Ed25519KeyPair& ed) {
  auto falcon = primitives::fn_dsa_keygen(filled(0x5A));
  return ::zemk::DeviceSigner::full(
      ::zemk::DeviceKeys{std::move(falcon.secret_key), std::move(falcon.public_key), ed, {}, {}});
}

std::size_t handoff_egg_slots(const base::Bytes& doc) {
  auto header = qxd::QxdHeader::parse(doc);
  EXPECT_TRUE(header.has_value());
  if (!header || !header->slots.eggs) return 0;
  return header->slots.eggs->count;
}

class RootHandOff : public base::testing::SandboxTest {
 protected:
  void TearDown() override {
    app.reset();
    SandboxTest::TearDown();
  }
  // An application holding `keys`, its sibling broadcasts recorded.
  void start(::zemk::DeviceSigner keys) {
    auto services = std::make_shared<services::Services>(nullptr, clock);
    services->install_device_keys(std::move(keys));
    app = testing::make_test_app(std::move(services));
    app->attention_seams.broadcast_to_siblings = [this](const base::Bytes& f) { frames.push_back(f); };
  }
  // Signed in as the identity of handle proof `handle`.
  void sign_in(std::uint8_t handle = 0x31) {
    ui::SessionRoots roots;
    for (std::size_t i = 0; i < roots.parts.size(); ++i) roots.parts[i] = base::Secret<32>(filled(handle));
    app->live_session = roots;
  }
  // A run for the identity signed in, in flight, as the step leaves it.
  base::Sender<CheckpointResult> run_in_flight() {
    auto [tx, rx] = base::channel<CheckpointResult>();
    app->checkpoint_replies.emplace(std::move(rx));
    app->checkpoint_in_flight = true;
    app->checkpoint_for = identity_handle_proof(*app);
    return std::move(tx);
  }
  // The worker's one result, taken by the pump's step.
  void reply(SpineAdvance advance) {
    if (!app->live_session) sign_in();
    ASSERT_TRUE(run_in_flight().send(CheckpointResult(std::move(advance))));
    EXPECT_TRUE(take_checkpoint_reply(*app));
    EXPECT_FALSE(app->checkpoint_in_flight);
  }
  static SpineAdvance minted(bool here, std::optional<::zemk::FleetEpochSeal> previous) {
    SpineAdvance a{::zemk::FleetEpochSeal{5, base::Secret<32>(filled(0xE5))}, std::move(previous), 9, root, here};
    return a;
  }

  static constexpr CkptHash root = [] {
    CkptHash r{};
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(0xC0 + i);
    return r;
  }();
  const ::zemk::FleetEpochSeal previous{4, base::Secret<32>(filled(0xE4))};
  base::ManualClock clock;
  std::unique_ptr<QorvatApp> app;
  std::vector<base::Bytes> frames;
};

TEST_F(RootHandOff, AMintedEpochSendsTheSealedRootSignedToTheSiblings) {
  struct Case {
    const char* name;
    bool whole_keys;
    std::size_t eggs;
  };
  for (const Case& k : {Case{"the Ed25519 key alone", false, 1}, Case{"the whole key set", true, 2}}) {
    SCOPED_TRACE(k.name);
    frames.clear();
    const auto ed = primitives::Ed25519KeyPair::from_seed(filled(0x21));
    start(k.whole_keys ? handoff_whole_key_set(ed) : ::zemk::DeviceSigner::ed25519_only(ed));
    reply(minted(true, previous));
    ASSERT_EQ(frames.size(), 1u);
    const base::Bytes& doc = frames[0];
    const auto verified = qxd::verify_qxd_signature(doc);
    ASSERT_TRUE(verified.has_value()) << verified.error();
    EXPECT_TRUE(*verified);
    EXPECT_EQ(handoff_egg_slots(doc), k.eggs);
    auto frame = network::wire::parse_ckpt_root(doc);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->ek, 5u);
    EXPECT_EQ(frame->fe, 9u);
    EXPECT_EQ(frame->sender, ed.public_key());
    ASSERT_EQ(frame->data.size(), 72u);
    const auto opened = open_under(::zemk::epoch_seal_key(previous.secret.span(), "ckpt_root"), frame->data);
    ASSERT_TRUE(opened.has_value());
    EXPECT_TRUE(std::equal(opened->begin(), opened->end(), root.begin(), root.end()));
    EXPECT_EQ(app->fleet_epoch_seal->epoch, 5u);
  }
}

TEST_F(RootHandOff, TwoSealsOfOneRootDifferByTheirFreshNonce) {
  start(::zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x21))));
  const auto a = seal_handoff_root(previous, root);
  const auto b = seal_handoff_root(previous, root);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 72u);
  EXPECT_NE(*a, *b);
}

TEST_F(RootHandOff, AnAdoptedEpochOrOneWithoutAPreviousEpochSendsNothing) {
  start(::zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x21))));
  reply(minted(false, previous));
  reply(minted(true, std::nullopt));
  reply(minted(true, ::zemk::FleetEpochSeal{0, base::Secret<32>(filled(0xEE))}));  // a bootstrap's reservoir
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(app->fleet_epoch_seal->epoch, 5u);
}

// A run's result that comes once its identity signed out, or another signed
// in, is no epoch of the identity now held: nothing is adopted or sent.
TEST_F(RootHandOff, AResultThatComesAfterItsIdentitySignedOutIsDropped) {
  struct Case {
    const char* name;
    std::function<void(QorvatApp&)> meanwhile;
  };
  const std::vector<Case> cases = {
      {"signed out", [](QorvatApp& a) { a.live_session.reset(); }},
      {"another identity signed in", [this](QorvatApp&) { sign_in(0x32); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    logging::clear_log();
    frames.clear();
    start(::zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x21))));
    sign_in();
    auto results = run_in_flight();
    k.meanwhile(*app);
    ASSERT_TRUE(results.send(CheckpointResult(minted(true, previous))));
    EXPECT_FALSE(take_checkpoint_reply(*app));
    EXPECT_FALSE(app->checkpoint_in_flight);
    EXPECT_FALSE(app->checkpoint_replies);
    EXPECT_FALSE(app->fleet_epoch_seal) << "no epoch adopted";
    EXPECT_TRUE(frames.empty()) << "no root handed off";
    EXPECT_EQ(testing::log_lines_starting("CKPT: a checkpoint run ended after its identity signed out \u2014 its result is "
                                 "dropped")
                  .size(),
              1u);
    EXPECT_TRUE(testing::log_lines_starting("CKPT: epoch spine at").empty());
  }
}

}  // namespace
}  // namespace qorvat::ui::sync
