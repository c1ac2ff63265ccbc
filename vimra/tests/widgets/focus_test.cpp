// The caret blink's timer, moving the keyboard focus over a walk, and the
// chrome buttons' keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "vimra/widgets/blink.hpp"
#include "vimra/widgets/button.hpp"
#include "vimra/widgets/checkbox.hpp"
#include "vimra/widgets/chrome_button.hpp"
#include "vimra/widgets/dropdown.hpp"
#include "vimra/widgets/focus.hpp"

namespace vimra::widgets {
namespace {

using std::chrono::milliseconds;
using Instant = base::Clock::Monotonic;

TEST(Blink, RestartStepsTheGeneratorAndSetsTheDelay) {
  const Instant now{std::chrono::seconds(1000) + std::chrono::nanoseconds(999'999'000)};
  Blink blink(1);
  EXPECT_EQ(blink.next_toggle, std::nullopt);
  blink.restart(now);
  EXPECT_EQ(blink.state, 270369u);
  EXPECT_EQ(*blink.next_toggle - now, milliseconds(71));  // the nanoseconds carry into seconds
  EXPECT_FALSE(blink.due(now + milliseconds(70)));
  EXPECT_TRUE(blink.due(now + milliseconds(71)));

  // The same state always gives the same delays, none above 300 ms.
  Blink a(12345), b(12345);
  for (int i = 0; i < 2000; ++i) {
    a.restart(now);
    b.restart(now);
    ASSERT_EQ(a.next_toggle, b.next_toggle);
    ASSERT_LE(*a.next_toggle - now, milliseconds(300));
  }
}

TEST(Blink, NeverStartsAtTheFixedPoint) {
  EXPECT_EQ(xorshift32(0), 0u);  // why 0 is no state
  EXPECT_NE(Blink().state, 0u);
  EXPECT_NE(Blink(0).state, 0u);
  Blink cleared;
  cleared.state = 0;
  cleared.restart(Instant{});
  EXPECT_NE(cleared.state, 0u);
  // A new blink's delays vary.
  Blink fresh;
  std::vector<Instant::duration> delays;
  for (int i = 0; i < 8; ++i) {
    fresh.restart(Instant{});
    delays.push_back(fresh.next_toggle->time_since_epoch());
  }
  EXPECT_NE(std::count(delays.begin(), delays.end(), delays[0]), 8);
}

TEST(SetFocus, MovesTheFlagsAndRestartsTheBlink) {
  host::HitIdAllocator ids;
  Button first(ids.next(), "A"), second(ids.next(), "B"), disabled(ids.next(), "C");
  Checkbox box(ids.next(), "D");
  Dropdown list({"x", "y"}, ids);
  disabled.set_enabled(false);
  std::vector<host::Widget*> screen = {&first, &second, &disabled, &box, &list};
  auto walk = [&](host::WidgetVisitor& v) {
    for (host::Widget* w : screen) v.visit(*w);
  };
  Blink blink(1);
  set_focus(walk, first.id, blink, Instant{std::chrono::seconds(5)});
  EXPECT_TRUE(first.focused);
  EXPECT_EQ(blink.state, 270369u);
  EXPECT_EQ(blink.next_toggle, Instant{std::chrono::seconds(5) + milliseconds(71)});

  list.on_click(0, 0, 0);  // an open list closes when the focus leaves it
  set_focus(walk, list.id, blink, Instant{});
  EXPECT_FALSE(first.focused);
  EXPECT_TRUE(list.focused);
  set_focus(walk, box.id, blink, Instant{});
  EXPECT_FALSE(list.focused);
  EXPECT_FALSE(list.is_open());
  EXPECT_TRUE(box.focused);
  set_focus(walk, disabled.id, blink, Instant{});  // it has no focus capability
  EXPECT_FALSE(disabled.focused);
  EXPECT_FALSE(box.focused);
  set_focus(walk, second.id, blink, Instant{});
  set_focus(walk, host::kNoHit, blink, Instant{});
  for (host::Widget* w : screen) {
    if (auto* f = dynamic_cast<Button*>(w)) {
      EXPECT_FALSE(f->focused);
    }
  }
  EXPECT_FALSE(box.focused);
}

TEST(ChromeButton, EnterAndSpaceGiveTheKindsAction) {
  const std::uint8_t actions[] = {6, 5, 4, 0};
  for (std::uint8_t kind = 0; kind < 4; ++kind) {
    const ChromeButton button{7, kind, false, false};
    EXPECT_EQ(chip_on_key(button, host::KeyEvent::named(host::NamedKey::enter)), actions[kind]);
    EXPECT_EQ(chip_on_key(button, host::KeyEvent::named(host::NamedKey::space)), actions[kind]);
    // The release is declined: maximise on the press and restore on the release would undo it.
    EXPECT_EQ(chip_on_key(button, host::KeyEvent::named(host::NamedKey::enter, true)), host::kDeclined);
    EXPECT_EQ(chip_on_key(button, host::KeyEvent::named(host::NamedKey::escape)), host::kDeclined);
    EXPECT_EQ(chip_on_key(button, host::KeyEvent::character(" ")), host::kDeclined);
  }
  EXPECT_EQ(chip_on_key(ChromeButton{7, 4, false, false}, host::KeyEvent::named(host::NamedKey::enter)),
            host::kDeclined);
}

}  // namespace
}  // namespace vimra::widgets
