// The Fleet page's bridge and the Stop chip through the seams the program's
// start fills: the sibling's conversation opens afresh each time, and a device
// that is no sibling only tells the user so.

#include <gtest/gtest.h>

#include <string>

#include "base/encoding.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/compose/bridge.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "sibling_pair_fixture.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;

class BridgeOpen : public SiblingPair {
 protected:
  void open_bridge(const std::array<std::uint8_t, 32>& device) {
    ASSERT_TRUE(a.app->dispatch_seams.open_bridge_conversation) << "the start leaves the bridge seam empty";
    a.app->dispatch_seams.open_bridge_conversation(*a.app, device);
  }
  static std::string hex4(const std::array<std::uint8_t, 32>& k) {
    return base::to_hex(base::ByteView(k).first(4));
  }
};

TEST_F(BridgeOpen, TheSiblingsConversationOpensWithAnEmptyTranscriptEveryTime) {
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    conversation::Conversation* conv = ui::materialize_conversation(*a.app, 0);
    ASSERT_NE(conv, nullptr);
    conversation::MessageRow old;
    old.content = "an earlier session's output";
    old.timestamp = 1000 + open;
    conv->rows.push_back(old);
    conv->unread = 3;
    a.app->screen = ui::Screen::ready();
    open_bridge(b.key);
    EXPECT_TRUE(a.app->screen.is(ui::ScreenTag::conversation));
    EXPECT_EQ(ui::current_contact_index(*a.app), std::optional<std::size_t>(0));
    const conversation::Conversation* shown = ui::conversation_for_contact(*a.app, 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->rows.empty());
    EXPECT_EQ(shown->unread, 0u);
  }
  EXPECT_EQ(log_lines_starting("BRIDGE: opened command conversation with sibling " + hex4(b.key)).size(), 2u);
}

TEST_F(BridgeOpen, OurLaneIsRotatedOnlyWhenFramesAreStillInFlight) {
  struct Case {
    const char* name;
    std::size_t pending;
  };
  const Case cases[] = {{"two frames in flight", 2}, {"nothing in flight", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    const types::Id32 own = filled(0xA0), theirs = filled(0xB0);
    types::FriendshipChains chains = types::make_friendship_chains(filled(0x3E), {own, theirs}, {}, {}, {}, {}, {});
    chains.lane_root = base::Secret<32>(filled(0x51));
    ASSERT_TRUE(types::open_lane(chains, own, types::kCurrentEra));
    ASSERT_TRUE(types::open_lane(chains, theirs, types::kCurrentEra));
    chains.our_label = own;
    for (std::size_t i = 0; i < c.pending; ++i) chains.pending_rows.push_back(types::PendingRow{.orven_time = 10 + static_cast<std::int64_t>(i)});
    a.app->friendships.clear();
    a.app->friendships.emplace_back(filled(0x3E), std::move(chains));
    a.app->contacts[0].friendship_id = filled(0x3E);
    open_bridge(b.key);
    const types::FriendshipChains& after = a.app->friendships[0].second;
    const std::vector<std::string> rotated = log_lines_starting(
        "BRIDGE: open with " + std::to_string(c.pending) + " stale in-flight frame(s) \u2014 rotated lane " + hex4(own) +
        "... to ");
    if (c.pending > 0) {
      EXPECT_EQ(rotated.size(), 1u);
      EXPECT_TRUE(after.pending_rows.empty());
      EXPECT_NE(after.our_label, std::optional<types::Id32>(own));
    } else {
      EXPECT_TRUE(log_lines_starting("BRIDGE: open with").empty());
      EXPECT_EQ(after.our_label, std::optional<types::Id32>(own));
    }
  }
}

TEST_F(BridgeOpen, ADeviceThatIsNoSiblingOnlyTellsTheUser) {
  a.app->screen = ui::Screen::ready();
  open_bridge(filled(0x99));
  EXPECT_TRUE(a.app->screen.is(ui::ScreenTag::ready));
  EXPECT_EQ(a.app->status_notice, text::ui_text(text::ui_key<596>()).to_string());
  EXPECT_EQ(log_lines_starting("BRIDGE: no sibling contact for that device \u2014 cannot open").size(), 1u);
}

TEST_F(BridgeOpen, TheStartFillsTheStopAndTheChainSyncBuilder) {
  using Stop = void (*)(ui::QorvatApp&, std::size_t);
  ASSERT_NE(a.app->dispatch_seams.bridge_stop_pressed.target<Stop>(), nullptr);
  EXPECT_EQ(*a.app->dispatch_seams.bridge_stop_pressed.target<Stop>(), &ui::bridge_stop_pressed);
  using Build = void (*)(ui::sync::ChainSyncBatch);
  ASSERT_NE(a.app->fleet_seams.build_chain_sync.target<Build>(), nullptr);
  EXPECT_EQ(*a.app->fleet_seams.build_chain_sync.target<Build>(), &ui::sync::build_chain_sync_frames);
}

}  // namespace
}  // namespace qorvat::testing
