// What every widget kind answers through the Widget interface: its
// capabilities enabled and disabled, focus taking, typed text, bounds, and that
// every widget declines a released key.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "text/text_fixture.hpp"
#include "vimra/host/widget.hpp"
#include "vimra/widgets/button.hpp"
#include "vimra/widgets/checkbox.hpp"
#include "vimra/widgets/dropdown.hpp"
#include "vimra/widgets/slider.hpp"

namespace vimra::widgets {
namespace {

using host::KeyEvent;
using host::NamedKey;
using host::Widget;

struct Kind {
  std::string name;
  std::function<std::unique_ptr<Widget>(host::HitIdAllocator&)> make;
  std::function<void(Widget&, bool)> set_enabled;  // empty: no disabled state
  bool takes_focus;
};

std::vector<Kind> kinds() {
  return {
      {"Button", [](host::HitIdAllocator& ids) { return std::make_unique<Button>(ids.next(), "Go"); },
       [](Widget& w, bool on) { static_cast<Button&>(w).set_enabled(on); }, true},
      {"Checkbox", [](host::HitIdAllocator& ids) { return std::make_unique<Checkbox>(ids.next(), "Tick"); }, {}, true},
      {"Dropdown",
       [](host::HitIdAllocator& ids) { return std::make_unique<Dropdown>(std::vector<std::string>{"a", "b"}, ids); },
       [](Widget& w, bool on) { static_cast<Dropdown&>(w).enabled = on; }, false},
      {"Slider", [](host::HitIdAllocator& ids) { return std::make_unique<Slider>(ids.next()); },
       [](Widget& w, bool on) { static_cast<Slider&>(w).enabled = on; }, false},
  };
}

TEST(WidgetTable, CapabilitiesFollowTheEnabledFlag) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    host::HitIdAllocator ids;
    ids.reserve(40);
    std::unique_ptr<Widget> w = kind.make(ids);
    EXPECT_EQ(w->hit_id(), 41);
    EXPECT_FALSE(w->accepts_text());
    ASSERT_NE(w->as_pointer(), nullptr);
    EXPECT_NE(w->as_key(), nullptr);
    EXPECT_NE(w->as_focus(), nullptr);
    EXPECT_NE(w->as_hover(), nullptr);
    EXPECT_EQ(w->as_pointer()->takes_focus(), kind.takes_focus);
    if (!kind.set_enabled) continue;  // a checkbox always answers
    kind.set_enabled(*w, false);
    EXPECT_EQ(w->as_pointer(), nullptr);
    EXPECT_EQ(w->as_key(), nullptr);
    EXPECT_EQ(w->as_focus(), nullptr);
    EXPECT_EQ(w->as_hover(), nullptr);
    kind.set_enabled(*w, true);
    EXPECT_NE(w->as_pointer(), nullptr);
  }
}

TEST(WidgetTable, EveryWidgetDeclinesAReleasedKey) {
  for (const Kind& kind : kinds()) {
    host::HitIdAllocator ids;
    std::unique_ptr<Widget> w = kind.make(ids);
    for (NamedKey key : {NamedKey::enter, NamedKey::space, NamedKey::escape, NamedKey::arrow_left,
                         NamedKey::arrow_right, NamedKey::arrow_down, NamedKey::home, NamedKey::end}) {
      EXPECT_EQ(w->as_key()->on_key(KeyEvent::named(key, true), 0, text::testing::full_renderer()), host::kDeclined)
          << kind.name << " " << static_cast<int>(key);
    }
    EXPECT_EQ(w->as_key()->on_key(KeyEvent::character("a", true), 0, text::testing::full_renderer()),
              host::kDeclined);
  }
}

TEST(WidgetTable, BoundsFromCentreAndSize) {
  host::HitIdAllocator ids;
  Button button(ids.next());
  button.set_rect(5, 5, 20, 20);
  Checkbox checkbox(ids.next());
  checkbox.centre_x = checkbox.centre_y = 5;
  checkbox.width = checkbox.height = 20;
  Dropdown dropdown({"x"}, ids);
  dropdown.centre_x = dropdown.centre_y = 5;
  dropdown.width = dropdown.height = 20;
  Slider slider(ids.next());
  slider.centre_x = slider.centre_y = 5;
  slider.width = slider.height = 20;
  for (host::FocusTarget* f : std::initializer_list<host::FocusTarget*>{&button, &checkbox, &dropdown, &slider}) {
    EXPECT_EQ(f->bounds(), (paint::PixelRect{0, 0, 15, 15}));
  }
}

}  // namespace
}  // namespace vimra::widgets
