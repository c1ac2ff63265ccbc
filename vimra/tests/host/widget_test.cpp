// The widget interface: delivery of a click by id over a walk and the
// rectangles every widget reports.

#include "vimra/host/widget.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>


namespace vimra::host {
namespace {

using paint::PixelRect;

// A widget that records the clicks it takes and has a pointer only when enabled.
class ClickRecorder final : public Widget, public PointerTarget {
 public:
  ClickRecorder(HitId id, bool enabled, std::uint8_t answer) : id_(id), enabled_(enabled), answer_(answer) {}

  HitId hit_id() const override { return id_; }
  PointerTarget* as_pointer() override { return enabled_ ? this : nullptr; }
  KeyTarget* as_key() override { return nullptr; }
  FocusTarget* as_focus() override { return nullptr; }
  HoverTarget* as_hover() override { return nullptr; }
  std::optional<PixelRect> damage_rect(std::uint64_t, std::uint64_t) const override { return std::nullopt; }
  bool accepts_text() const override { return false; }

  std::uint8_t on_click(float x, float y, Modifiers modifiers) override {
    clicks.push_back({x, y, modifiers});
    return answer_;
  }
  bool takes_focus() const override { return false; }
  void set_pressed(bool) override {}

  struct Click {
    float x, y;
    Modifiers modifiers;
  };
  std::vector<Click> clicks;

 private:
  HitId id_;
  bool enabled_;
  std::uint8_t answer_;
};

TEST(DeliverToHitWidget, CallsOnlyTheEnabledWidgetWithTheId) {
  ClickRecorder a(1, true, kUsed), b(2, true, 7), disabled(3, false, kUsed);
  std::vector<Widget*> screen = {&a, &b, &disabled};
  auto walk = [&](WidgetVisitor& v) {
    for (Widget* w : screen) v.visit(*w);
  };

  EXPECT_EQ(deliver_to_hit_widget(walk, 2, 4.5f, 6.0f, kShift | kAlt), 7);
  ASSERT_EQ(b.clicks.size(), 1u);
  EXPECT_EQ(b.clicks[0].x, 4.5f);
  EXPECT_EQ(b.clicks[0].y, 6.0f);
  EXPECT_EQ(b.clicks[0].modifiers, kShift | kAlt);
  EXPECT_TRUE(a.clicks.empty());

  EXPECT_EQ(deliver_to_hit_widget(walk, 3, 0, 0, 0), std::nullopt);
  EXPECT_TRUE(disabled.clicks.empty());
  EXPECT_EQ(deliver_to_hit_widget(walk, 9, 0, 0, 0), std::nullopt);
  EXPECT_EQ(deliver_to_hit_widget(walk, 1, 0, 0, 0), kUsed);
  EXPECT_EQ(a.clicks.size(), 1u);
}

TEST(KeyEvent, Builders) {
  const KeyEvent space = KeyEvent::named(NamedKey::space);
  EXPECT_TRUE(space.is(NamedKey::space));
  EXPECT_EQ(space.text, " ");
  EXPECT_FALSE(space.released);
  const KeyEvent enter_up = KeyEvent::named(NamedKey::enter, true);
  EXPECT_TRUE(enter_up.is(NamedKey::enter));
  EXPECT_EQ(enter_up.text, std::nullopt);
  EXPECT_TRUE(enter_up.released);
  const KeyEvent a = KeyEvent::character("a");
  EXPECT_FALSE(a.is_named());
  EXPECT_FALSE(a.is(NamedKey::enter));  // code 0 of a character key is no Enter
  EXPECT_EQ(a.text, "a");
  EXPECT_EQ(KeyEvent::named_code(12).code, 12);
  EXPECT_EQ(KeyEvent{}.kind, KeyEvent::Kind::other);
}

TEST(WidgetRects, BoundsFromCentre) {
  struct Case {
    float cx, cy, w, h;
    PixelRect want;
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case& c : {
           // x1 and y1 come from the unclamped corner (−5 + 20), then x0 and y0 rise to 0.
           Case{5, 5, 20, 20, {0, 0, 15, 15}},
           Case{50.7f, 20.2f, 10, 4, {45, 18, 55, 22}},
           Case{-30, -30, 10, 10, {0, 0, 0, 0}},
           Case{0, 0, inf, 2, {0, 0, 0, 1}},  // inf − inf is NaN: 0
       }) {
    EXPECT_EQ(bounds_from_centre(c.cx, c.cy, c.w, c.h), c.want) << c.cx << ", " << c.cy;
  }
}

TEST(WidgetRects, FieldRectIsClampedAndRoundedOutward) {
  EXPECT_EQ(field_rect(50.5f, 20.25f, 10, 4, 100, 100), (PixelRect{45, 18, 56, 23}));
  EXPECT_EQ(field_rect(5, 5, 20, 20, 12, 100), (PixelRect{0, 0, 12, 15}));
  EXPECT_EQ(field_rect(-50, -50, 20, 20, 12, 100), (PixelRect{0, 0, 0, 0}));
  EXPECT_EQ(field_rect(std::numeric_limits<float>::quiet_NaN(), 5, 2, 2, 12, 100), (PixelRect{0, 4, 0, 6}));
}

TEST(WidgetRects, GlowRectGrowsByTheGlowsReach) {
  // Label size 0: decays 96, which reach 5 pixels sideways and 5 up and down.
  EXPECT_EQ(glow_rect(50, 50, 20, 10, 0, 200, 200), (PixelRect{35, 40, 65, 60}));
  EXPECT_EQ(glow_rect(5, 50, 20, 10, 0, 200, 52), (PixelRect{0, 40, 20, 52}));
  // Label size 20: decays 215 and 174 reach 21 and 10 pixels.
  EXPECT_EQ(glow_rect(100, 100, 20, 10, 20, 400, 400), (PixelRect{69, 85, 131, 115}));
}

}  // namespace
}  // namespace vimra::host
