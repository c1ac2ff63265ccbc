// Placing the persistent widgets from the window size and the zoom.

#include "input_fixture.hpp"
#include "qorvat/ui/qorvat_app/input/place_widgets.hpp"
#include "qorvat/ui/qorvat_app/settings/profile_fields.hpp"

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
  static void expect_near(const Box& got, const Box& want) {
    EXPECT_NEAR(got.cx, want.cx, 0.01f);
    EXPECT_NEAR(got.cy, want.cy, 0.01f);
    EXPECT_NEAR(got.w, want.w, 0.01f);
    EXPECT_NEAR(got.h, want.h, 0.01f);
  }
  ProfileRow& row(std::string_view key) {
    for (ProfileRow& r : app->profile_rows) {
      if (r.key == key) return r;
    }
    ADD_FAILURE() << "no row " << key;
    return app->profile_rows.front();
  }
  // Every text box of the You page.
  std::vector<vimra::widgets::TextBox*> you_page_boxes() {
    std::vector<vimra::widgets::TextBox*> boxes{&*app->custom_field_box};
    for (ProfileRow& r : app->profile_rows) {
      boxes.push_back(&r.box);
      if (r.label_box) boxes.push_back(&*r.label_box);
    }
    return boxes;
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

  // The You page likewise: its boxes are marked only once a number moves.
  app->screen = Screen::settings(0);
  place(800, 600);
  for (vimra::widgets::TextBox* b : you_page_boxes()) b->field_stale = b->text_stale = false;
  place(800, 600);
  for (vimra::widgets::TextBox* b : you_page_boxes()) EXPECT_FALSE(b->field_stale || b->text_stale) << b->id;
  app->settings_scroll_b = 10;
  place(800, 600);
  for (vimra::widgets::TextBox* b : you_page_boxes()) EXPECT_TRUE(b->field_stale) << b->id;
}

TEST_F(Placement, TheYouPagePutsEachBoxOnTheLineOfItsItem) {
  // 1200 × 600: S = 30000 / 925, hb = 2.1S, column x 448 and 704 wide, first line at hb + 0.03 (600 − hb).
  // Items: the name heading at 0, then each name row's caption and value (preferred name's value at 2);
  // the reach heading at 19 and its two hint lines, email's value at 23, phone's caption at 24;
  // the custom-field box closes the page at 73.
  app->screen = Screen::settings(0);
  place(1200, 600);
  const float s = 30000.0f / 925, r = 0.58f * s;
  expect_near(box(row("name").box), {800, 182.9838f, 704, 1.2f * s});
  EXPECT_NEAR(row("name").box.text_size, r, 0.001f);
  EXPECT_FALSE(row("name").share_pill);
  expect_near(box(row("email").box), {782.1622f, 1034.3351f, 668.3243f, 1.2f * s});
  ASSERT_TRUE(row("email").share_pill);
  expect_near(box(*row("email").share_pill), {1134.1622f, 1027.1027f, s, s});
  EXPECT_NEAR(row("email").share_pill->text_size, r, 0.001f);
  ASSERT_TRUE(row("phone").label_box);
  expect_near(box(*row("phone").label_box), {1046.4f, 1077.3081f, 211.2f, 1.1f * s});
  EXPECT_NEAR(row("phone").label_box->text_size, 0.9f * r, 0.001f);
  expect_near(box(*app->custom_field_box), {800, 3063.7946f, 647.68f, 1.2f * s});
  EXPECT_NEAR(app->custom_field_box->text_size, r, 0.001f);

  // The page's scroll lifts every line by as much.
  app->settings_scroll_b = 100;
  place(1200, 600);
  EXPECT_NEAR(row("name").box.centre_y, 82.9838f, 0.01f);
  EXPECT_NEAR(app->custom_field_box->centre_y, 2963.7946f, 0.01f);
}

TEST_F(Placement, AValueBoxIsNeverNarrowerThanTheUnit) {
  app->screen = Screen::settings(0);
  struct Case {
    std::uint32_t w, h;
    float zoom;
    float s;      // the settings unit S
    float value;  // the width of a value box beside a share pill
  };
  for (const Case& c : {
           Case{1200, 600, 1.0f, 32.4324f, 668.3243f},
           Case{800, 600, 0.0f, 7.8431f, 461.2925f},  // zoom counted as 0.2
           Case{200, 3000, 3.0f, 61.0169f, 61.0169f},  // the column minus the pill would give 50.8
           Case{90, 2000, 3.0f, 29.2287f, 29.2287f},
       }) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " zoom " << c.zoom);
    place(c.w, c.h, c.zoom);
    for (const ProfileRow& r : app->profile_rows) {
      ASSERT_EQ(r.share_pill.has_value(), r.key != "name") << r.key;
      if (!r.share_pill) continue;
      EXPECT_NEAR(r.box.width, c.value, 0.01f) << r.key;
      EXPECT_NEAR(r.share_pill->width, c.s, 0.01f) << r.key;
      // The pill stands right of its box.
      EXPECT_GT(r.share_pill->centre_x - r.share_pill->width / 2, r.box.centre_x + r.box.width / 2) << r.key;
    }
  }
}

TEST_F(Placement, TheYouPageRunsTheRowsLayoutPass) {
  // A wiped identity empties the rows; the page's next placement makes and places them again.
  app->profile_rows.clear();
  app->profile_fields_loaded = false;
  app->screen = Screen::settings(4);
  place(1200, 600);
  EXPECT_TRUE(app->profile_rows.empty()) << "only the You page runs it";
  app->screen = Screen::settings(0);
  place(1200, 600);
  ASSERT_EQ(app->profile_rows.size(), profile_field_table().size());
  EXPECT_NEAR(row("name").box.width, 704, 0.01f);
  // A filled last email row grows a new one under it, placed on the next line pair.
  row("email").box.insert_str("a@example.org", renderer);
  place(1200, 600);
  const float pitch = 1.25f * 30000.0f / 925;
  EXPECT_NEAR(row("email2").box.centre_y, row("email").box.centre_y + 2 * pitch, 0.01f);
  EXPECT_NEAR(row("phone").box.centre_y, row("email2").box.centre_y + 2 * pitch, 0.01f);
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
