/*
 * Presses debug chord keys on a bare app: apply_debug_chord changes a debug switch or app state
 * and returns the line describing it, or nothing for a key it does not know. The tests then read
 * the switches back through debug_switch. Those switches live outside the app object, so building
 * a new app does not reset them and the fixture has to.
 */
#include "qorvat/ui/qorvat_app/debug_chord.hpp"

#include <gtest/gtest.h>

#include <set>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "vimra/host/debug_switches.hpp"

namespace qorvat::ui {
namespace {

using vimra::host::DebugSwitch;
using vimra::host::debug_switch;

struct ChordTest : ::testing::Test {
  base::ManualClock clock;
  QorvatApp app{std::make_shared<services::Services>(nullptr), StartupFlags{}, spawn_job_worker("test-seal"),
                spawn_job_worker("test-braid")};
  // Also runs when an ASSERT ends a test between the on and off presses, so a switch left on
  // cannot reach the next test.
  ~ChordTest() override {
    for (std::uint8_t i = 0; i < vimra::host::kDebugSwitchCount; ++i)
      vimra::host::set_debug_switch(static_cast<DebugSwitch>(i), 0);
  }
};

TEST_F(ChordTest, EachKeyFlipsItsSwitchWithItsLine) {
  struct Case {
    char32_t key;
    DebugSwitch sw;
    const char* on;
    const char* off;
  };
  const Case cases[] = {
      {U'p', DebugSwitch::skip_premult, "[]p skip-premult = true", "[]p skip-premult = false"},
      {U'c', DebugSwitch::skip_chrome, "[]c skip-chrome = true", "[]c skip-chrome = false"},
      {U'l', DebugSwitch::skip_controls, "[]l skip-controls = true", "[]l skip-controls = false"},
      {U'f', DebugSwitch::fps_strip, "[]f fps-strip = true", "[]f fps-strip = false"},
      {U'w', DebugSwitch::damage_outline, "[]w damage-outline = true", "[]w damage-outline = false"},
      {U'd', DebugSwitch::screen_decay, "[]d screen-decay = true", "[]d screen-decay = false"},
      {U'b', DebugSwitch::opaque_tint, "[]b opaque-scan tint = true", "[]b opaque-scan tint = false"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(apply_debug_chord(app, c.key, clock), c.on);
    EXPECT_EQ(debug_switch(c.sw), 1);
    EXPECT_EQ(apply_debug_chord(app, c.key, clock), c.off);
    EXPECT_EQ(debug_switch(c.sw), 0);
  }
  // Covers the switches without a case above too, such as show_alpha and hitmask: no press may
  // leave any of them changed.
  for (std::uint8_t i = 0; i < vimra::host::kDebugSwitchCount; ++i)
    EXPECT_EQ(debug_switch(static_cast<DebugSwitch>(i)), 0) << int(i);
}

TEST_F(ChordTest, ShowAlphaCyclesThroughItsThreeModes) {
  EXPECT_EQ(apply_debug_chord(app, U'a', clock), "[]a show-alpha = 1 (grayscale)");
  EXPECT_EQ(apply_debug_chord(app, U'a', clock), "[]a show-alpha = 2 (force-opaque)");
  // The switch holds the mode number itself, not just on or off.
  EXPECT_EQ(debug_switch(DebugSwitch::show_alpha), 2);
  EXPECT_EQ(apply_debug_chord(app, U'a', clock), "[]a show-alpha = 0 (off)");
}

TEST_F(ChordTest, HitmaskViewFillsItsColourTable) {
  EXPECT_EQ(apply_debug_chord(app, U'h', clock), "[]h hitmask = true");
  EXPECT_TRUE(app.hitmask_view);
  EXPECT_EQ(debug_switch(DebugSwitch::hitmask), 1);
  ASSERT_EQ(app.hitmask_colours.size(), 256u);
  std::set<std::uint32_t> distinct(app.hitmask_colours.begin(), app.hitmask_colours.end());
  // Colours keep only 24 bits, so a few may coincide; up to five repeats among the 256 pass.
  EXPECT_GT(distinct.size(), 250u);
  for (std::uint32_t c : app.hitmask_colours) EXPECT_EQ(c >> 24, 0xFFu);
  EXPECT_EQ(apply_debug_chord(app, U'h', clock), "[]h hitmask = false");
  EXPECT_EQ(debug_switch(DebugSwitch::hitmask), 0);
}

TEST_F(ChordTest, ColourTableFollowsTheXorshift) {
  // Seed 0 becomes 1: the first steps of x ^= x << 13, x >> 17, x << 5 from 1.
  const std::vector<std::uint32_t> t = hitmask_colour_table(0);
  EXPECT_EQ(t, hitmask_colour_table(1));
  // From 1: 1 ^ 8192 = 8193, the right shift adds nothing, and 8193 ^ 262176 = 270369. It fits in
  // 24 bits; the next state, 67634689, does not and is cut to 525825.
  EXPECT_EQ(t[0], 0xFF000000u | (270369u & 0xFFFFFF));
  EXPECT_EQ(t[1], 0xFF000000u | (67634689u & 0xFFFFFF));
}

TEST_F(ChordTest, OtherKeysAreNotTheChordsAndRedrawTouchesNoSwitch) {
  EXPECT_EQ(apply_debug_chord(app, U'u', clock), std::nullopt);
  EXPECT_EQ(apply_debug_chord(app, U'x', clock), std::nullopt);
  EXPECT_FALSE(debug_chord(app, U'n', clock));
  EXPECT_EQ(apply_debug_chord(app, U'r', clock), "[]r force-redraw");
  // debug_chord only tells whether the key was a chord.
  EXPECT_TRUE(debug_chord(app, U'r', clock));
  for (std::uint8_t i = 0; i < vimra::host::kDebugSwitchCount; ++i)
    EXPECT_EQ(debug_switch(static_cast<DebugSwitch>(i)), 0);
}

}  // namespace
}  // namespace qorvat::ui
