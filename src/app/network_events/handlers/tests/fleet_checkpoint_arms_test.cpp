// The fleet's spine as the drain's arms move it: a root hand-off for the next
// epoch advances it by one with the previous epoch kept and stored; a device
// that falls behind asks its siblings, and a sibling ahead answers with its
// sealed spine state, which the asker adopts. Frames from devices that are no
// live sibling, and frames that would not move the epoch forward, change nothing.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "fleet_arm_fixture.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/epoch_seal.hpp"

namespace qorvat::testing {
namespace {

namespace ns = network::status;
using sync::EpochState;

// Seals root and state frames as a sibling would and hands them straight to the arms. Keys and
// values come from value_of(epoch) and fleet_key(), so a test chooses whether a frame opens by
// choosing the epoch it is sealed under.
class CheckpointArms : public FleetArmTest {
 protected:
  // Threads the arms would start run here and now, their names kept.
  void SetUp() override {
    FleetArmTest::SetUp();
    // The body has finished by the time the starter returns, so its effects can be checked at
    // once. Returning true reports the start as successful.
    app->thread_starter = [this](std::string name, std::function<void()> body) {
      thread_names.push_back(std::move(name));
      body();
      return true;
    };
  }
  std::vector<std::string> thread_names;
  // A root hand-off for `ek` from `device`, the root sealed under epoch `under`'s root key.
  ns::CkptRootReceived root_frame(std::uint64_t ek, base::ByteView root, std::uint64_t under,
                                  std::uint8_t device = kSiblingDev) {
    // The receiver opens the root with the key of its own current epoch. At epoch 7 a frame sealed
    // under 7 opens, while one sealed under 5 does not, even if both announce epoch 8.
    const auto key = ::zemk::epoch_seal_key(value_of(under), "ckpt_root");
    // The 3 is also an input of hash_fleet_epoch, so the expected secrets in the tests must be
    // computed with the same number.
    return ns::CkptRootReceived{*sync::seal_under(key, root), ek, 3, filled(device)};
  }
  std::optional<EpochState> stored_epoch() {
    auto bytes = h.vault->get(h.vault->named_key("fleet_epoch"));
    // A failed read, an absent entry and bytes that do not decode all come out as no state.
    return bytes && *bytes ? sync::decode_epoch_state(**bytes) : std::nullopt;
  }
  ns::CkptStateReceived state_frame(std::uint64_t ek, base::ByteView plain, std::uint8_t device = kSiblingDev) {
    // The custody key is derived from the fleet key and not from an epoch, so a device that fell
    // behind can still open the state. The ek beside the sealed bytes is set independently, which
    // lets a test make the two disagree.
    return ns::CkptStateReceived{*sync::seal_under(::zemk::epoch_custody_key(fleet_key()), plain), ek, filled(device)};
  }
};

TEST_F(CheckpointArms, ARootForTheNextEpochAdvancesWithThePreviousKeptAndStored) {
  // Computed from our own app, so the sender's root and ours agree and no divergence may be
  // reported.
  const auto root = sync::compute_ckpt_root(*app);
  ui::on_ckpt_root(*app, call, root_frame(8, root, 7));

  // The new secret chains on the old one: epoch 7's value, the root and the fleet key, with 3 and
  // the new epoch 8, are hashed together. Both sides reach it without the secret being sent.
  const base::Secret<32> expected = ::zemk::hash_fleet_epoch(value_of(7), root, fleet_key(), 3, 8);
  ASSERT_EQ(epoch(), 8u);
  EXPECT_TRUE(app->fleet_epoch_seal->secret == expected);
  ASSERT_TRUE(app->fleet_epoch_previous);
  EXPECT_EQ(app->fleet_epoch_previous->epoch, 7u);
  EXPECT_TRUE(app->fleet_epoch_previous->secret == base::Secret<32>(value_of(7)));
  auto stored = stored_epoch();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->current.epoch, 8u);
  EXPECT_TRUE(stored->current.secret == expected);
  ASSERT_TRUE(stored->previous);
  EXPECT_EQ(stored->previous->epoch, 7u);
  EXPECT_EQ(log_lines_starting("CKPT: advanced to k=8 from f2f2f2f2's root hand-off").size(), 1u);
  // The roots are compared on the worker, so the absence of a divergence line means something only
  // after the worker has run.
  drain_worker();
  EXPECT_TRUE(log_lines_starting("CKPT DIVERGENCE").empty());

  // The same hand-off again: 8 is not the epoch after 8.
  ui::on_ckpt_root(*app, call, root_frame(8, root, 7));
  EXPECT_EQ(epoch(), 8u);
  EXPECT_EQ(log_lines_starting("CKPT:").size(), 1u);
  // A repeated hand-off is no sign of having fallen behind, so no state is requested.
  EXPECT_TRUE(sent().empty());
}

TEST_F(CheckpointArms, ARootThatDiffersFromOursIsAdoptedWithTheDivergenceLine) {
  const auto theirs = filled(0x99);
  ui::on_ckpt_root(*app, call, root_frame(8, theirs, 7));
  EXPECT_EQ(epoch(), 8u);
  // The secret is derived from their root, not ours. The difference is reported, but the fleet
  // stays on one spine.
  EXPECT_TRUE(app->fleet_epoch_seal->secret == ::zemk::hash_fleet_epoch(value_of(7), theirs, fleet_key(), 3, 8));
  drain_worker();
  EXPECT_EQ(log_lines_starting("CKPT DIVERGENCE: minter's settled root for k=8 differs from ours").size(), 1u)
      << "our root is hashed on the seal worker";
  EXPECT_TRUE(thread_names.empty()) << "no thread of its own per hand-off";
}

TEST_F(CheckpointArms, RootsThatDoNotAdvanceUsChangeNothingAndAskForTheStateWhenWeFellBehind) {
  struct Case {
    const char* what;
    ns::CkptRootReceived frame;
    std::vector<std::uint64_t> requests;  // ckpt_req epochs sent, one per sibling
    const char* line;                     // the one line logged, if any
  };
  const auto root = sync::compute_ckpt_root(*app);
  // A request goes out only where the spine itself is in doubt: when the epoch jumps from 7 to 10,
  // or when epoch 8 comes sealed under a key we do not have. The 31-byte root did open under our
  // key, so it is dropped without a request. {7, 7} is our epoch sent to each of two siblings.
  const std::vector<Case> cases = {
      {"a friend's device", root_frame(8, root, 7, kFriendDev), {}, "CKPT: root frame from a non-sibling"},
      {"two epochs ahead", root_frame(10, root, 9), {7, 7}, nullptr},
      {"our own epoch", root_frame(7, root, 6), {}, nullptr},
      {"sealed under another spine", root_frame(8, root, 5), {7, 7},
       "CKPT: root for k=8 failed to open under our k=7 key \u2014 spines diverged, requesting state"},
      {"a 31-byte root", root_frame(8, base::ByteView(root).first(31), 7), {},
       "CKPT: root frame carried a malformed root \u2014 dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    // Starts each case at 7 with no previous epoch, so a previous one appearing afterwards would
    // reveal an advance.
    set_epoch(7, std::nullopt);
    ui::on_ckpt_root(*app, call, c.frame);
    EXPECT_EQ(epoch(), 7u);
    EXPECT_FALSE(app->fleet_epoch_previous);
    EXPECT_EQ(ckpt_requests(sent()), c.requests);
    const auto lines = log_lines_starting("CKPT");
    if (c.line == nullptr) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_TRUE(lines[0].starts_with(c.line)) << lines[0];
    }
  }
}

TEST_F(CheckpointArms, ADeviceThreeEpochsBehindAdoptsTheStateItsSiblingServesIt) {
  // The sibling ahead: at 10 with 9 before it, asked by a device at 7.
  set_epoch(10, 9);
  const auto from = network::SocketAddr::v4({10, 0, 0, 2}, 5000);
  ui::on_ckpt_req(*app, call, ns::CkptReqReceived{from, 7, filled(kSiblingDev)});
  auto out = sent();
  ASSERT_EQ(out.size(), 1u);
  // The answer returns to the address the request came from, with no alternative address.
  EXPECT_EQ(out[0].addr, from);
  EXPECT_FALSE(out[0].alt);
  EXPECT_EQ(out[0].recipient_key, filled(kSiblingDev));
  EXPECT_EQ(out[0].relay_keys, std::vector<types::Id32>{filled(kSiblingDev)});
  // Parses the bytes as they would go over the wire, so the asker below is fed what was really
  // sent and not a frame built by the test.
  auto frame = network::wire::parse_ckpt_state(out[0].frame);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->ek, 10u);
  EXPECT_EQ(log_lines_starting("CKPT: served spine state k=10 to f2f2f2f2 (they were at k=7)").size(), 1u);

  // The asker at 7 takes it.
  set_epoch(7, 6);
  ui::on_ckpt_state(*app, call, ns::CkptStateReceived{frame->data, frame->ek, filled(kSiblingDev)});
  EXPECT_EQ(epoch(), 10u);
  EXPECT_TRUE(app->fleet_epoch_seal->secret == base::Secret<32>(value_of(10)));
  ASSERT_TRUE(app->fleet_epoch_previous);
  // The 9 comes from the served state and replaces the asker's own 6. The device goes from 7 to 10
  // in one step, without roots for 8 and 9.
  EXPECT_EQ(app->fleet_epoch_previous->epoch, 9u);
  ASSERT_TRUE(stored_epoch());
  EXPECT_EQ(stored_epoch()->current.epoch, 10u);
  EXPECT_EQ(log_lines_starting("CKPT: adopted spine state k=10 from f2f2f2f2").size(), 1u);
}

TEST_F(CheckpointArms, RequestsAreAnsweredOnlyForALiveSiblingBehindUs) {
  struct Case {
    const char* what;
    std::uint64_t ours, theirs;
    std::uint8_t device;
    bool answered;
  };
  // Both conditions are needed. The friend's device is behind us (7 against 9) and still gets
  // nothing, and siblings that are level or ahead have nothing to gain from our state.
  for (const Case& c : {Case{"level", 7, 7, kSiblingDev, false}, Case{"ahead of us", 7, 9, kSiblingDev, false},
                        Case{"a friend", 9, 7, kFriendDev, false}, Case{"behind us", 9, 7, kSibling2Dev, true}}) {
    SCOPED_TRACE(c.what);
    set_epoch(c.ours, std::nullopt);
    ui::on_ckpt_req(*app, call, ns::CkptReqReceived{{}, c.theirs, filled(c.device)});
    EXPECT_EQ(sent().size(), c.answered ? 1u : 0u);
  }
  app->peer_port = 0;  // no link: nothing is served
  // Epoch 1 from a sibling would be answered with a link up, so the missing link is the only
  // reason for silence.
  ui::on_ckpt_req(*app, call, ns::CkptReqReceived{{}, 1, filled(kSiblingDev)});
  EXPECT_TRUE(sent().empty());
}

TEST_F(CheckpointArms, MalformedOrOlderStatesAreDropped) {
  set_epoch(10, 9);
  struct Case {
    const char* what;
    base::Bytes plain;
    std::uint64_t ek;
    const char* line;
  };
  auto state_of = [](std::uint64_t k) {
    // Encoded without a previous epoch, so the epoch number and the length are the only things the
    // cases vary.
    auto s = sync::encode_epoch_state(k, value_of(k), std::nullopt);
    return base::Bytes(s.data(), s.data() + s.size());
  };
  base::Bytes short_state = state_of(11);
  // Takes the 80-byte encoding down to 79.
  short_state.pop_back();
  // Both epoch numbers have to be above ours. "k 9 under ek 12" announces a newer state but
  // contains one older than our 10; "ek not above ours" contains 11 but announces only 10. These
  // two are dropped silently, while unreadable states are logged.
  const std::vector<Case> cases = {
      {"79 bytes", short_state, 11, "CKPT: state frame malformed \u2014 dropped"},
      {"k 0", state_of(0), 11, "CKPT: state frame malformed \u2014 dropped"},
      {"k 9 under ek 12", state_of(9), 12, nullptr},
      {"ek not above ours", state_of(11), 10, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    ui::on_ckpt_state(*app, call, state_frame(c.ek, c.plain));
    EXPECT_EQ(epoch(), 10u);
    const auto lines = log_lines_starting("CKPT");
    ASSERT_EQ(lines.size(), c.line ? 1u : 0u);
    if (c.line) {
      EXPECT_EQ(lines[0], c.line);
    }
  }
  logging::clear_log();
  // The epoch, 12 inside and out, would be acceptable; only the sealing key differs from the
  // custody key, so the drop comes from the failed opening.
  ns::CkptStateReceived wrong_key{*sync::seal_under(base::Secret<32>(filled(1)), state_of(12)), 12, filled(kSiblingDev)};
  ui::on_ckpt_state(*app, call, wrong_key);
  EXPECT_EQ(epoch(), 10u);
  EXPECT_EQ(log_lines_starting("CKPT: state frame failed to open under the custody key").size(), 1u);
}

TEST(EpochState, EncodesAndRefusesByItsLayout) {
  const auto prev = ::zemk::FleetEpochSeal{6, base::Secret<32>(filled(0x66))};
  auto s = sync::encode_epoch_state(7, filled(0x77), prev);
  base::Bytes bytes(s.data(), s.data() + s.size());
  // 8 + 32 + 8 + 32 bytes: the epoch, its value, the previous epoch and its value. Finding 7 at
  // byte 0 and 6 at byte 40 shows that the numbers are stored with the low byte first.
  ASSERT_EQ(bytes.size(), 80u);
  EXPECT_EQ(bytes[0], 7);
  EXPECT_EQ(bytes[40], 6);
  auto back = sync::decode_epoch_state(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->current.epoch, 7u);
  ASSERT_TRUE(back->previous);
  EXPECT_TRUE(back->previous->secret == prev.secret);

  auto lone = sync::encode_epoch_state(7, filled(0x77), std::nullopt);
  // Without a previous epoch the encoding keeps its full 80 bytes, and decoding reports that half
  // as absent.
  EXPECT_FALSE(sync::decode_epoch_state(base::ByteView(lone.data(), 80))->previous);
  base::Bytes zero_value = bytes;
  // Bytes 8 to 39 hold the current value. Zeroing them makes the whole state unreadable, while
  // zeroing the previous value, from byte 48 on, loses only the previous epoch.
  std::fill(zero_value.begin() + 8, zero_value.begin() + 40, 0);
  base::Bytes zero_prev_value = bytes;
  std::fill(zero_prev_value.begin() + 48, zero_prev_value.end(), 0);
  EXPECT_FALSE(sync::decode_epoch_state(zero_value));
  EXPECT_FALSE(sync::decode_epoch_state(zero_prev_value)->previous);
  // The length must be exact: 81 bytes are refused although the first 80 are a valid state.
  bytes.push_back(0);
  EXPECT_FALSE(sync::decode_epoch_state(bytes));
}

}  // namespace
}  // namespace qorvat::testing
