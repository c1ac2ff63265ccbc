// The slider's keys and pointer as scripts, and the checkbox's toggling.

#include "vimra/widgets/slider.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "text/text_fixture.hpp"
#include "vimra/widgets/checkbox.hpp"

namespace vimra::widgets {
namespace {

using host::KeyEvent;
using host::NamedKey;

using text::testing::full_renderer;

// Tables of inputs and expected results are run against sliders and a checkbox, checking the
// answer, the value and the change count together. The slider tables build a new slider per row,
// so their counts are 0 or 1, while the checkbox script keeps one box and its count adds up. Keys
// and pointer positions both end in a value from 0 to 1, and a change is counted when the value
// differs from the one before.
TEST(Slider, KeyScript) {
  struct Step {
    float start;
    KeyEvent key;
    std::uint8_t answer;
    float value;
    std::uint32_t changes;
  };
  // An arrow moves the value by 1/64 and stops at the ends: 0.99 + 0.015625 passes 1 and becomes
  // 1. NaN compares unequal to everything, so Home from NaN counts as a change to 0.
  const Step steps[] = {
      {0.0f, KeyEvent::named(NamedKey::arrow_left), host::kUsed, 0.0f, 0},  // stays, not counted
      {0.99f, KeyEvent::named(NamedKey::arrow_right), host::kUsed, 1.0f, 1},
      {1.0f, KeyEvent::named(NamedKey::arrow_right), host::kUsed, 1.0f, 0},
      {0.5f, KeyEvent::named(NamedKey::arrow_left), host::kUsed, 0.5f - 1.0f / 64, 1},
      {0.0f, KeyEvent::named(NamedKey::home), host::kUsed, 0.0f, 0},
      {0.5f, KeyEvent::named(NamedKey::end), host::kUsed, 1.0f, 1},
      {0.5f, KeyEvent::named(NamedKey::home), host::kUsed, 0.0f, 1},
      {0.5f, KeyEvent::named(NamedKey::arrow_up), host::kDeclined, 0.5f, 0},
      {0.5f, KeyEvent::named(NamedKey::arrow_down), host::kDeclined, 0.5f, 0},
      {0.5f, KeyEvent::named(NamedKey::enter), host::kDeclined, 0.5f, 0},
      {0.5f, KeyEvent::named(NamedKey::end, true), host::kDeclined, 0.5f, 0},
      {0.5f, KeyEvent::character("+"), host::kDeclined, 0.5f, 0},
      {std::nanf(""), KeyEvent::named(NamedKey::home), host::kUsed, 0.0f, 1},
  };
  for (const Step& s : steps) {
    Slider slider(1);
    // Writing the field directly does not count, so change_count shows the key's effect alone.
    slider.value = s.start;
    EXPECT_EQ(slider.on_key(s.key, 0, full_renderer()), s.answer) << s.start << " " << int(s.key.code);
    EXPECT_EQ(slider.value, s.value) << s.start << " " << int(s.key.code);
    EXPECT_EQ(slider.change_count, s.changes) << s.start << " " << int(s.key.code);
  }
}

TEST(Slider, Pointer) {
  struct Case {
    float width, x, value;
    std::uint32_t changes;
  };
  // Centre 100: the track runs from 100 − width / 2. Width 0 divides by 0.000001:
  // right of the centre is 1, the centre itself and left of it 0.
  for (const Case& c : {Case{40, 90, 0.25f, 1}, Case{40, 60, 0.0f, 1}, Case{40, 130, 1.0f, 1},
                        Case{40, 100, 0.5f, 0},  // the value it had
                        Case{0, 100.01f, 1.0f, 1}, Case{0, 100, 0.0f, 1}, Case{0, 99.99f, 0.0f, 1}, Case{-5, 120, 1.0f, 1}}) {
    Slider slider(1);
    slider.centre_x = 100;
    slider.width = c.width;
    EXPECT_EQ(slider.on_click(c.x, 0, 0), host::kUsed);
    EXPECT_EQ(slider.value, c.value) << c.width << " " << c.x;
    EXPECT_EQ(slider.change_count, c.changes) << c.width << " " << c.x;
  }
  Slider drag(1);
  drag.centre_x = 100;
  drag.width = 40;
  // (110 - 80) / 40 = 0.75. The return value is the new slider value only while enabled; a caller
  // that stores it must check that first.
  EXPECT_EQ(drag.set_from_pointer(110), 0.75f);
  drag.enabled = false;
  EXPECT_EQ(drag.set_from_pointer(85), 85.0f);  // disabled: answers x, changes nothing
  EXPECT_EQ(drag.value, 0.75f);
  EXPECT_EQ(drag.change_count, 1u);
}

TEST(Slider, Flags) {
  Slider s(1);
  EXPECT_EQ(s.highlight_colour(), 0u);
  s.set_focused(true);
  s.set_hovered(true);
  EXPECT_TRUE(s.focused && s.hovered);
  // Disabling leaves the flags as they are, and set_hovered is then ignored even when it would
  // clear, so hovered stays true.
  s.enabled = false;
  s.set_hovered(false);
  EXPECT_TRUE(s.hovered);
}

TEST(Checkbox, FlipsOnClickEnterAndSpaceNotOnTheirRelease) {
  struct Step {
    std::function<std::uint8_t(Checkbox&)> act;
    std::uint8_t answer;
    bool ticked;
    std::uint32_t changes;
  };
  // Captured by copy, since the returned closure outlives k and released.
  auto key = [](NamedKey k, bool released) {
    return [=](Checkbox& c) { return c.on_key(KeyEvent::named(k, released), 0, full_renderer()); };
  };
  const Step script[] = {
      {[](Checkbox& c) { return c.on_click(1, 1, 0); }, host::kUsed, true, 1},
      {key(NamedKey::enter, false), host::kUsed, false, 2},
      {key(NamedKey::enter, true), host::kDeclined, false, 2},
      {key(NamedKey::space, false), host::kUsed, true, 3},
      {key(NamedKey::space, true), host::kDeclined, true, 3},
      {key(NamedKey::escape, false), host::kDeclined, true, 3},
      {[](Checkbox& c) { return c.on_key(KeyEvent::character("x"), 0, full_renderer()); }, host::kDeclined, true, 3},
  };
  // One box for the whole script: each ticked value depends on the flips before it, and declined
  // keys repeat the previous row's state and count.
  Checkbox box(1, "Sound");
  for (const Step& s : script) {
    EXPECT_EQ(s.act(box), s.answer);
    EXPECT_EQ(box.ticked, s.ticked);
    EXPECT_EQ(box.change_count, s.changes);
  }
  // Reading the change also clears it. The three flips are reported as a single true, so code that
  // needs the number must use change_count.
  EXPECT_TRUE(box.take_change());
  EXPECT_FALSE(box.take_change());
  EXPECT_EQ(box.highlight_colour(), 0u);
  box.set_hovered(true);
  EXPECT_EQ(box.highlight_colour(), 0xF2EFDFu);
}

}  // namespace
}  // namespace vimra::widgets
