// Two friends' programs renew their friendship's keys by the light ratchet,
// carried in their chat frames: the 256th current-era frame raises the
// cadence, the lower party sends an Init, the higher one installs the era
// PENDING and answers a Resp, the initiator rotates on it and the responder
// cuts over on its acknowledgement. Both then hold the same new era and chat
// on it; the old era's lanes go with the 64th frame of the new one.

#include <gtest/gtest.h>

#include <string>

#include "base/encoding.hpp"
#include "logging/log_reader.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::testing {
namespace era_ratchet {

class EraRatchet : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    start_friends(a, b);
    lower = a.party < b.party ? &a : &b;
    higher = lower == &a ? &b : &a;
  }
  void started(Peer& p) override { p.app->screen = ui::Screen::conversation(); }

  static types::FriendshipChains& chains(Peer& p) { return p.app->friendships[0].second; }
  bool tick_both_until(const std::function<bool()>& done) { return tick_until({&a, &b}, done); }

  // `from` writes `text`; true once its friend acknowledged it.
  bool say(Peer& from, const std::string& text) {
    const std::int64_t stamp = ui::message_stamp();
    write(from, stamp, text);
    return tick_both_until([&] { return delivered(from, stamp); });
  }
  static std::size_t lines(std::string_view prefix) {
    logging::flush_log();
    std::size_t n = 0;
    for (const std::string& t : logging::read_log_texts()) n += t.starts_with(prefix) ? 1 : 0;
    return n;
  }
  // How `p`'s log lines name its friend.
  static std::string label_on(Peer& p) { return base::to_hex(base::ByteView(p.app->contacts[0].identity_hash).first(4)); }
  // Both hold era `index` with equal keys, and no era is pending or in flight.
  bool on_era(std::uint64_t index) {
    const types::FriendshipChains& x = chains(a);
    const types::FriendshipChains& y = chains(b);
    return x.era_index == index && y.era_index == index && !x.pending && !y.pending && x.lane_root &&
           y.lane_root && *x.lane_root == *y.lane_root;
  }

  Peer a, b;
  Peer* lower = nullptr;
  Peer* higher = nullptr;
};

TEST_F(EraRatchet, TheCadenceRenewsTheEraAndBothChatOnIt) {
  ASSERT_TRUE(say(a, "before one"));
  ASSERT_TRUE(say(b, "before two"));
  ASSERT_TRUE(a.app->contacts[0].era_cap && b.app->contacts[0].era_cap) << "tagged frames make the friend era-capable";
  const types::Key32 old_root = *chains(a).lane_root;
  const std::uint64_t old_index = chains(a).era_index;

  chains(*lower).rows_since_ratchet = 255;
  ASSERT_TRUE(say(*higher, "the 256th"));
  ASSERT_TRUE(tick_both_until([&] { return on_era(old_index + 1); }))
      << "lower era#" << chains(*lower).era_index << ", higher era#" << chains(*higher).era_index
      << (chains(*higher).pending ? " (pending)" : "");

  const std::string era_step = "era#" + std::to_string(old_index) + " \u2192 era#" + std::to_string(old_index + 1);
  EXPECT_EQ(lines("ERA: " + label_on(*lower) +
                  " CadenceReached peer=Same stranded=false siblings=NoSiblings own=true capable=true \u2192 LightRatchet"),
            1u);
  EXPECT_EQ(lines("ERA: " + label_on(*lower) + " " + era_step + " Init sent on "), 1u);
  EXPECT_EQ(lines("ERA: " + label_on(*higher) + " " + era_step + " Resp sent \u2014 "), 1u);
  EXPECT_EQ(lines("ERA: " + label_on(*lower) + " cut over "), 1u);
  EXPECT_EQ(lines("ERA: " + label_on(*higher) + " CadenceReached"), 0u) << "only the receiver of the 256th frame";
  EXPECT_NE(*chains(a).lane_root, old_root);
  ASSERT_TRUE(chains(a).history_key && chains(b).history_key);
  EXPECT_EQ(*chains(a).history_key, *chains(b).history_key);
  EXPECT_FALSE(lower->app->contacts[0].ratchet_in_flight);
  ASSERT_TRUE(chains(*lower).retired && chains(*higher).retired);

  ASSERT_TRUE(say(a, "after one"));
  ASSERT_TRUE(say(b, "after two"));
  EXPECT_EQ(rows_with(b, "after one"), 1u);
  EXPECT_EQ(rows_with(a, "after two"), 1u);
  EXPECT_EQ(chains(a).era_index, old_index + 1);

  // The lower party has taken one new-era frame from the higher; 63 more end the retired era.
  for (int i = 2; i < 64; ++i) {
    ASSERT_TRUE(chains(*lower).retired) << "retired era gone after " << i - 1 << " frames";
    ASSERT_TRUE(say(*higher, "filler " + std::to_string(i)));
  }
  ASSERT_TRUE(chains(*lower).retired);
  ASSERT_TRUE(say(*higher, "the 64th"));
  EXPECT_FALSE(chains(*lower).retired);
  for (std::size_t i = 0; i < chains(*lower).lane_count(); ++i) {
    EXPECT_EQ(chains(*lower).era_tags[i], *types::era_tag(chains(*lower))) << "a lane of the retired era stayed";
  }
}

// The cadence on the higher party's side sends a Nudge; the lower party proposes on it.
TEST_F(EraRatchet, TheHigherPartysCadenceNudgesTheLowerOne) {
  ASSERT_TRUE(say(a, "warm one"));
  ASSERT_TRUE(say(b, "warm two"));
  const std::uint64_t old_index = chains(a).era_index;
  chains(*higher).rows_since_ratchet = 255;
  ASSERT_TRUE(say(*lower, "the 256th"));
  ASSERT_TRUE(tick_both_until([&] { return on_era(old_index + 1); }));
  const std::string era_step = "era#" + std::to_string(old_index) + " \u2192 era#" + std::to_string(old_index + 1);
  EXPECT_EQ(lines("ERA: " + label_on(*higher) + " is the initiating identity \u2014 Nudge sent from era#" +
                  std::to_string(old_index)),
            1u);
  EXPECT_EQ(lines("ERA: " + label_on(*lower) + " NudgeReceived peer=Same"), 1u);
  EXPECT_EQ(lines("ERA: " + label_on(*lower) + " " + era_step + " Init sent on "), 1u);
  EXPECT_EQ(lines("ERA: " + label_on(*higher) + " " + era_step + " Init sent on "), 0u) << "the higher party never inits";
}

}  // namespace era_ratchet
}  // namespace qorvat::testing
