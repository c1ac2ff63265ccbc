// Placing the persistent widgets from the window size and the zoom.

#include "input_fixture.hpp"
#include "qorvat/ui/qorvat_app/input/place_widgets.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;

class Placement : public InputTest {
 protected:
  void place(std::uint32_t w, std::uint32_t h, float zoom = 1.0f) {
    host::HostCtx c = ctx;
    c.viewport = host::Viewport::of(w, h, zoom);
    place_widgets(*app, c);
  }
  struct Box {
    float cx, cy, w, h;
    friend bool operator==(const Box&, const Box&) = default;
  };
  template <class W>
  static Box box(const W& w) {
    return {w.centre_x, w.centre_y, w.width, w.height};
  }
};

TEST_F(Placement, TheLaunchBandOfATwoToOneWindow) {
  // 1200 × 600: s = 0.5, m = 11.5, p = 600 / 24.5, band rows 281 to 404, u = 123 / 9.25.
  place(1200, 600);
  EXPECT_EQ(box(*app->pair_words_box), (Box{600, 320.5f, 900, 27}));
  EXPECT_FLOAT_EQ(app->pair_words_box->text_size, 20.25f);
  EXPECT_EQ(box(*app->attest_button), (Box{599.5f, 386, 675, 36}));
  EXPECT_FLOAT_EQ(app->attest_button->label_size, 20.25f);
}

TEST_F(Placement, AWideWindowMovesTheBandDown) {
  place(1200, 600);
  const float two_to_one = app->pair_words_box->centre_y;
  place(6000, 600);
  EXPECT_GT(app->pair_words_box->centre_y, two_to_one + 10);
  place(300, 600);
  EXPECT_LT(app->pair_words_box->centre_y, two_to_one - 10);
}

TEST_F(Placement, ZoomGrowsTheBandAboutItsCentre) {
  place(1200, 600);
  const Box one = box(*app->pair_words_box);
  const float top = app->pair_words_box->centre_y - 13.5f - 26;  // y0
  place(1200, 600, 2.0f);
  const Box two = box(*app->pair_words_box);
  EXPECT_NEAR(two.h, 2 * one.h, 1.0f);
  EXPECT_LT(two.cy, one.cy);
  EXPECT_GE(top, 0);
  // A zoom that would lift the band above the window starts it at row 0.
  place(1200, 600, 20.0f);
  EXPECT_GE(app->pair_words_box->centre_y - app->pair_words_box->height / 2, 0);
}

TEST_F(Placement, ALinkInTheComposerMakesRoomForThreeButtons) {
  place(800, 600);
  const float main = app->blank_button_1->centre_x;
  const float step = main - app->link_button->centre_x;
  EXPECT_FLOAT_EQ(app->dove_button->centre_x, main - step);
  const float two = app->compose_box->reserve;
  EXPECT_NEAR(two, 2 * step, 0.01f);
  app->compose_box->set_text("see https://example.org now", renderer);
  place(800, 600);
  EXPECT_FLOAT_EQ(app->dove_button->centre_x, main - 2 * step);
  EXPECT_NEAR(app->compose_box->reserve, 3 * step, 0.01f);
}

TEST_F(Placement, TheComposerGrowsUpToAThirdOfTheWindow) {
  place(800, 600);
  vimra::widgets::MultiTextBox& c = *app->compose_box;
  const float size = c.text_size;
  EXPECT_NEAR(c.height, 2.3f * size, 0.5f);
  const float bottom = c.centre_y + c.height / 2;
  c.set_text(std::string(60, '\n'), renderer);
  place(800, 600);
  EXPECT_FLOAT_EQ(c.height, 200.0f);
  EXPECT_NEAR(c.centre_y + c.height / 2, bottom, 0.5f) << "it grows upward";
}

TEST_F(Placement, DegenerateWindowsGiveNoNaN) {
  for (const auto& [w, h, z] : {std::tuple{0u, 0u, 1.0f}, std::tuple{800u, 600u, 0.0f}, std::tuple{1u, 5000u, 1.0f}}) {
    place(w, h, z);
    for (const Box& b : {box(*app->pair_words_box), box(*app->attest_button), box(*app->search_box),
                         box(*app->add_button), box(*app->compose_box), box(*app->dove_button)}) {
      EXPECT_FALSE(std::isnan(b.cx) || std::isnan(b.cy) || std::isnan(b.w) || std::isnan(b.h)) << w << "x" << h;
    }
    EXPECT_FALSE(std::isnan(app->pair_words_box->text_size));
    EXPECT_FALSE(std::isnan(app->compose_box->text_size));
  }
}

TEST_F(Placement, AnUnchangedWindowMarksNoWidget) {
  place(800, 600);
  auto& handle = *app->pair_words_box;
  auto& attest = *app->attest_button;
  auto& compose = *app->compose_box;
  handle.field_stale = handle.text_stale = false;
  attest.face_stale = attest.label_stale = false;
  compose.field_stale = compose.text_stale = false;
  const std::uint64_t revision = compose.revision;
  place(800, 600);
  EXPECT_FALSE(handle.field_stale || handle.text_stale);
  EXPECT_FALSE(attest.face_stale || attest.label_stale);
  EXPECT_FALSE(compose.field_stale || compose.text_stale);
  EXPECT_EQ(compose.revision, revision);
  place(801, 600);
  EXPECT_TRUE(handle.field_stale);
}

TEST_F(Placement, TheFrameAndTheViewportHookPlaceTheWidgets) {
  ctx.viewport = host::Viewport::of(1200, 600, 1.0f);
  app->on_viewport_changed(ctx);
  EXPECT_EQ(box(*app->pair_words_box), (Box{600, 320.5f, 900, 27}));
  app->pair_words_box->set_rect(1, 1, 1, 1);
  frame();
  EXPECT_EQ(box(*app->pair_words_box), (Box{600, 320.5f, 900, 27}));
}

}  // namespace
}  // namespace qorvat::ui
