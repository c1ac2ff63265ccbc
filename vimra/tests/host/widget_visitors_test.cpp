// The host's key-delivery and highlight visitors.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "text/text_fixture.hpp"
#include "vimra/host/widget_visitors.hpp"
#include "vimra/widgets/button.hpp"
#include "vimra/widgets/textbox.hpp"

namespace vimra::host {
namespace {

using paint::PixelRect;

// The walk order is fixed: box, button, disabled. The third widget never gets a rectangle.
struct Screen {
  widgets::TextBox box{3};
  widgets::Button button{5, "Go"};
  widgets::TextBox disabled{7};

  Screen() {
    box.set_rect(50, 20, 80, 20);
    button.set_rect(50, 60, 40, 20);
    disabled.enabled = false;
  }
  void walk(WidgetVisitor& v) {
    v.visit(box);
    v.visit(button);
    v.visit(disabled);
  }
};

TEST(DeliverKeyToWidget, ReachesOnlyTheEnabledWidgetWithTheId) {
  Screen screen;
  text::TextRenderer& r = text::testing::full_renderer();
  // A fresh slot per call means std::nullopt afterwards shows that no widget answered. kDeclined
  // is different: the widget was reached and turned the key down.
  auto deliver = [&](HitId target, const KeyEvent& key) {
    std::optional<std::uint8_t> slot;
    DeliverKeyToWidget v(target, key, 0, r, slot);
    screen.walk(v);
    return slot;
  };
  EXPECT_EQ(deliver(3, KeyEvent::character("q")), kUsed);
  EXPECT_EQ(screen.box.text(), "q");
  EXPECT_EQ(deliver(3, KeyEvent::named(NamedKey::tab)), kDeclined);
  EXPECT_EQ(deliver(5, KeyEvent::named(NamedKey::enter)), kUsed);
  EXPECT_EQ(screen.button.press_count, 1u);
  EXPECT_EQ(deliver(7, KeyEvent::character("q")), std::nullopt);  // disabled
  EXPECT_EQ(screen.disabled.text(), "");
  EXPECT_EQ(deliver(9, KeyEvent::character("q")), std::nullopt);  // nobody
  EXPECT_EQ(screen.box.text(), "q");
}

TEST(CollectHighlights, ByIdWithinTheTables) {
  Screen screen;
  screen.box.set_hovered(true);
  screen.button.set_focused(true);
  // Six entries make 5 the highest id that fits, so the button takes the last slot.
  std::vector<std::optional<PixelRect>> rects(6, PixelRect{1, 1, 2, 2});
  std::vector<std::uint32_t> colours(6, 0xABu);
  CollectHighlightRects rv(rects, 100, 70);
  CollectHighlightColours cv(colours);
  screen.walk(rv);
  screen.walk(cv);
  // The box has centre (50, 20) and size 80 by 20: 50 ± 40 across and 20 ± 10 down.
  EXPECT_EQ(rects[3], (PixelRect{10, 10, 90, 30}));
  // 60 + 10 gives a bottom edge of 70, exactly the last limit handed to rv, so nothing is cut off.
  EXPECT_EQ(rects[5], (PixelRect{30, 50, 70, 70}));
  EXPECT_EQ(rects[0], (PixelRect{1, 1, 2, 2}));  // no widget: unchanged
  EXPECT_EQ(colours[3], 0xF3F2F2u);
  EXPECT_EQ(colours[5], screen.button.highlight_colour());
  EXPECT_EQ(colours[4], 0xABu);
  // Id 7 lies past the tables: nothing is written anywhere.
  std::array<std::uint32_t, 8> wide{};
  // With eight entries id 7 is a valid index, so here the unchanged slot comes from the widget
  // being disabled and not from the table's length.
  wide.fill(0xCD);
  CollectHighlightColours all(wide);
  screen.walk(all);
  EXPECT_EQ(wide[7], 0xCDu);  // disabled: no hover capability
}

}  // namespace
}  // namespace vimra::host
