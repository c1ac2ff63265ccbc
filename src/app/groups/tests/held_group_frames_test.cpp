// A molecule frame the friendship refused waits for its contact and goes out
// on the first pump pass where the friendship can carry it.

#include <gtest/gtest.h>

#include "group_keys_fixture.hpp"
#include "qorvat/app/groups/friend_frames.hpp"
#include "qorvat/app/state/screen.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

// These tests make the send seam refuse molecule frames and follow them through
// held_molecule_frames until they are sent or dropped. The seam records each attempt, refused or
// not, so frames() counts tries and not deliveries. A held frame is tried again in a tick, and
// only once friendship_ready() has given the contact a friendship that can carry it.
// record.send_ok then decides whether that try succeeds.
class HeldGroupFrames : public GroupKeysTest {
 protected:
  // A wrap answering a join, to the friend's device.
  void send_wrap() {
    ui::send_molecule_wrap(*app, kFriend, f_party, joiner.bundle(app->contacts[kFriend].identity_key), 3, filled(0x4C),
                           base::Bytes(64, 0x5D));
  }
  // What the gate needs to carry a row to the friend.
  void friendship_ready() {
    types::Contact& c = app->contacts[kFriend];
    c.friendship_id = filled(0x3D);
    c.pubkey = filled(0x3E);
    auto chains = types::make_friendship_chains(filled(0x3D), {c.identity_key}, {}, {}, {}, {}, {});
    chains.lane_root = types::Key32(filled(0x3F));
    app->friendships.emplace_back(filled(0x3D), std::move(chains));
  }
  void pump_pass() {
    app->screen = ui::Screen::conversation();
    tick();
  }

  // The molecule frames the send seam was handed, in order.
  std::vector<const ui::ChatMessage*> frames() const {
    std::vector<const ui::ChatMessage*> out;
    for (const auto& s : record.sends) {
      if (s.message.group) out.push_back(&s.message);
    }
    return out;
  }

  OtherDevice joiner{groups::testing::device_key(0x77)};
};

TEST_F(HeldGroupFrames, ARefusedWrapGoesOutAtTheFirstPassTheFriendshipCanCarryIt) {
  // The refusal comes from the seam: the attempt is still recorded, which is why one frame shows
  // up although nothing went out.
  record.send_ok = false;
  send_wrap();
  ASSERT_EQ(frames().size(), 1u);
  EXPECT_EQ(lines_starting("MOLECULE: wrap (era 3) for device").size(), 1u);
  EXPECT_EQ(lines_starting("MOLECULE: wrap (era 3) for device")[0].ends_with("NOT sent \u2014 the next edge retries over the friendship"),
            true);
  ASSERT_EQ(app->held_molecule_frames.size(), 1u);

  pump_pass();
  EXPECT_EQ(frames().size(), 1u) << "not tried while the friendship cannot carry it";
  EXPECT_EQ(app->held_molecule_frames.size(), 1u);

  friendship_ready();
  record.send_ok = true;
  pump_pass();
  ASSERT_EQ(frames().size(), 2u);
  EXPECT_TRUE(app->held_molecule_frames.empty()) << "dropped once sent";
  const ui::ChatMessage& first = *frames()[0];
  const ui::ChatMessage& again = *frames()[1];
  EXPECT_EQ(again.timestamp, first.timestamp);
  // The retry must repeat the stored payload and era keys. Both are compared, and the joiner's
  // secrets then open the wrap from the second sending.
  EXPECT_EQ(again.group, first.group) << "the same wrap, not a new one";
  EXPECT_EQ(again.era_keys, first.era_keys);
  const conversation::GroupWrap& w = *again.group->wrap;
  EXPECT_TRUE(groups::open_molecule_wrap(joiner.secrets, w.bundle, kem_of(*again.era_keys), w.recipient, 3, w.nonce, w.wrapped));
  pump_pass();
  // Nothing is held any more, so another pass makes no third attempt.
  EXPECT_EQ(frames().size(), 2u);
}

TEST_F(HeldGroupFrames, AFrameTheGateDefersStaysHeldAndOneForAContactGoneIsDropped) {
  // The friendship is ready from the start here, so the seam's refusal is the only thing that
  // keeps the frame held: one try from send_wrap and one from the pass.
  friendship_ready();
  record.send_ok = false;
  send_wrap();
  pump_pass();
  EXPECT_EQ(frames().size(), 2u) << "tried again: the gate could carry it";
  EXPECT_EQ(app->held_molecule_frames.size(), 1u);
  // Removes the friend the held frame is addressed to. The next pass drops the frame with a log
  // line instead of keeping it for good.
  app->contacts.erase(app->contacts.begin());
  pump_pass();
  EXPECT_TRUE(app->held_molecule_frames.empty());
  EXPECT_EQ(lines_starting("MOLECULE: 1 held frame(s) dropped \u2014 contact gone").size(), 1u);
}

TEST_F(HeldGroupFrames, AtMostSixteenAreHeldPerContactTheOldestDroppedFirst) {
  record.send_ok = false;
  // Seventeen refused frames for one contact: the last pushes out timestamp 1, which leaves 2 to
  // 17, sixteen in all.
  for (std::int64_t t = 1; t <= 17; ++t) {
    ui::ChatMessage m;
    m.timestamp = t;
    m.group.emplace();
    EXPECT_FALSE(ui::send_molecule_frame(*app, kFriend, m));
  }
  // The limit is counted per contact, so the sibling's frame pushes out none of the friend's: 16
  // and 1 make the 17 held.
  EXPECT_FALSE(ui::send_molecule_frame(*app, kSibling, ui::ChatMessage{.timestamp = 99}));
  ASSERT_EQ(app->held_molecule_frames.size(), 17u);
  EXPECT_EQ(app->held_molecule_frames.front().message.timestamp, 2);
  EXPECT_EQ(lines_starting("MOLECULE: 16 held frames for a1a1a1a1 \u2014 the oldest dropped").size(), 1u);
}

}  // namespace
}  // namespace qorvat::testing
