// The retained background layer on whole frames: kept while what it is
// painted from holds, repainted (as a fresh paint) when any of it changes,
// when its plane is marked dirty, and after a scroll blit moved it.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app_testing.hpp"
#include "qorvat/ui/qorvat_app/orb/orb.hpp"
#include "qorvat/ui/qorvat_app/render/frame_stages.hpp"

namespace qorvat::ui {
namespace {

constexpr std::uint32_t kPoison = 0x12345678u;

class BackgroundReuse : public testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    app->orb_image = OrbImage{std::vector<std::uint32_t>(16 * 16, 0xFF3366CCu), 16, 16};
    app->screen = Screen::launch(LaunchStatus::Idle);
  }

 public:
  // The cases' changes reach these through the fixture.
  using ScreenTest::app;
  using ScreenTest::renderer;
  using ScreenTest::resize;
  using ScreenTest::viewport;

  vimra::host::LayerPlane& plane() { return app->chrome->planes[app->app_plane_a]; }
  std::size_t w() const { return viewport.width; }
  std::size_t h() const { return viewport.height; }

  // A whole frame's background stage, its plane left clean as the flatten leaves it.
  void whole_frame(vimra::text::TextRenderer* text) {
    background_stage(*app, w(), h(), true, text);
    plane().dirty = false;
  }
  // A pixel no paint leaves as it is shows whether the layer was painted again.
  void poison() { plane().pixels[w() * 200 + 5] = kPoison; }
  // What a full paint of the current state gives.
  std::vector<std::uint32_t> fresh(vimra::text::TextRenderer* text) const {
    std::vector<std::uint32_t> pixels(w() * h(), kPoison);
    vimra::paint::PixelRect damage;
    const vimra::paint::Canvas layer(pixels, damage, w(), h());
    paint_background(*app, layer, layer.bounds(), text);
    return pixels;
  }
};

TEST_F(BackgroundReuse, AWholeFrameKeepsTheLayerOnlyWhileWhatItIsPaintedFromHolds) {
  struct Case {
    const char* what;
    std::function<void(BackgroundReuse&)> change;
    bool repaints;
    bool with_text = true;
  };
  const std::vector<Case> cases = {
      {"nothing", [](BackgroundReuse&) {}, false},
      {"another screen with the orb", [](BackgroundReuse& t) { t.app->screen = Screen::searching(); }, false},
      {"a screen without the orb", [](BackgroundReuse& t) { t.app->screen = Screen::ready(); }, true},
      {"storage degraded", [](BackgroundReuse& t) { t.app->storage_degraded = true; }, true},
      {"storage lost data", [](BackgroundReuse& t) { t.app->storage_lost_data = true; }, true},
      {"the add-device title sets the floor", [](BackgroundReuse& t) { t.app->screen = Screen::add_device(); }, true},
      {"the floor moves with the words box",
       [](BackgroundReuse& t) {
         t.app->screen = Screen::add_device();
         t.whole_frame(&t.renderer);
         t.poison();
         auto& box = t.app->pair_words_box.emplace(t.app->hit_ids.next());
         box.set_rect(320, 250, 300, 40);
       },
       true},
      {"another orb picture",
       [](BackgroundReuse& t) { t.app->orb_image = OrbImage{std::vector<std::uint32_t>(8 * 8, 0xFFCC3366u), 8, 8}; },
       true},
      {"no orb picture", [](BackgroundReuse& t) { t.app->orb_image.reset(); }, true},
      {"no text renderer", [](BackgroundReuse&) {}, true, false},
      {"another size, the plane not marked",
       [](BackgroundReuse& t) {
         t.resize(500, 640);
         t.plane().dirty = false;
       },
       true},
      {"the same size, the plane cleared and marked",
       [](BackgroundReuse& t) { t.app->chrome->on_viewport_changed(t.viewport, true); }, true},
      {"the plane marked dirty", [](BackgroundReuse& t) { t.plane().dirty = true; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resize(640, 400);
    app->screen = Screen::launch(LaunchStatus::Idle);
    app->storage_degraded = app->storage_lost_data = false;
    app->pair_words_box.reset();
    app->orb_image = OrbImage{std::vector<std::uint32_t>(16 * 16, 0xFF3366CCu), 16, 16};
    whole_frame(&renderer);
    ASSERT_EQ(plane().pixels, fresh(&renderer));
    poison();
    c.change(*this);
    vimra::text::TextRenderer* text = c.with_text ? &renderer : nullptr;
    whole_frame(text);
    std::vector<std::uint32_t> want = fresh(text);
    if (!c.repaints) want[w() * 200 + 5] = kPoison;
    EXPECT_EQ(plane().pixels, want);
  }
}

TEST_F(BackgroundReuse, AScrollBlitMovesTheLayerAndTheNextWholeFramePaintsItAfresh) {
  app->screen = Screen::ready();
  whole_frame(&renderer);
  const std::vector<std::uint32_t> painted = plane().pixels;
  app->scroll_request = vimra::host::ScrollRequest{{0, 100, 640, 300}, 30, {0, 100, 640, 130}};
  background_stage(*app, w(), h(), false, &renderer);
  app->scroll_request.reset();
  ASSERT_NE(plane().pixels, painted) << "the blit moved the fill";
  whole_frame(&renderer);
  EXPECT_EQ(plane().pixels, fresh(&renderer));
}

TEST_F(BackgroundReuse, FramesOfAnUnchangedScreenShowTheSamePixelsAsTheFirst) {
  for (const Screen& s : {Screen::launch(LaunchStatus::Idle), Screen::ready(), Screen::add_device()}) {
    app->screen = s;
    frame();
    const std::vector<std::uint32_t> first = pixels;
    frame();
    EXPECT_EQ(pixels, first) << screen_label(s);
  }
}

}  // namespace
}  // namespace qorvat::ui
