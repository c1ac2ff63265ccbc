// The You page through the application's render: its items in order, boxes of
// items scrolled wholly away hidden and unpressable, separators of whole
// pixels at any zoom, rows of unknown categories left out; and the field
// labels of exact keys only.

#include <gtest/gtest.h>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/you_page.hpp"
#include "qorvat/ui/qorvat_app/settings/profile_fields.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "settings_page_testing.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;

// The first frame is part of the set-up because drawing is what creates the profile rows; tests
// that edit rows or boxes can do so only after it. A failed assertion in SetUp keeps the test body
// from running.
class YouPage : public testing::SettingsPageTest {
 protected:
  void SetUp() override {
    SettingsPageTest::SetUp();
    app->live_session.emplace();
    show(SettingsPage::you);
    frame();  // makes the rows
    ASSERT_FALSE(app->profile_rows.empty());
    ASSERT_TRUE(app->custom_field_box);
  }
  // Looks at every pixel of the viewport, so false means the control can be pressed nowhere, which
  // a probe at a single point could not show.
  bool mask_holds(host::HitId id) const {
    for (std::size_t y = 0; y < viewport.height; ++y) {
      for (std::size_t x = 0; x < viewport.width; ++x) {
        if (hit(x, y) == id) return true;
      }
    }
    return false;
  }
};

TEST_F(YouPage, OnlyNameRowsGiveTheHeadingWithoutHintsThenTheTail) {
  std::erase_if(app->profile_rows, [](const ProfileRow& r) { return r.key != "name"; });
  frame();
  ASSERT_EQ(app->profile_rows.size(), 1u);
  std::vector<const vimra::text::DrawnRun*> page;
  const float panel = layout().panel.x;
  for (const auto& r : runs) {
    // Text at or left of the panel's edge is not part of the page and would upset the exact list
    // below.
    if (r.x > panel) page.push_back(&r);
  }
  // Sorted from top to bottom, so the comparison tests the order on screen and not the order of
  // drawing.
  std::ranges::sort(page, {}, &vimra::text::DrawnRun::y);
  std::vector<std::string> texts;
  for (const auto* r : page) texts.push_back(r->text);
  const std::vector<std::string> expected = {"Name", "Preferred name", "Add a custom field", "Add"};
  // An exact match, so a hint line or another category's heading would fail it as surely as a
  // missing item.
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(run("Name")->weight, 600);
  EXPECT_EQ(run("Preferred name")->colour, theme::kMuted);
  EXPECT_EQ(run("Add")->family, "Open Sans");

  const SettingsLayout l = layout();
  const float rh = 1.25f * l.unit;
  // Five items of height rh stand above the button: the heading, the caption, the value box, the
  // custom field's caption and its box.
  const float add_top = l.content.y + 5 * rh;
  EXPECT_EQ(hit_at(l.content.x + 0.19f * l.content.w, add_top + 0.5f * rh), page_hit(kYouAddSlot));
  const vimra::widgets::TextBox& name = app->profile_rows[0].box;
  EXPECT_EQ(hit_at(name.centre_x, name.centre_y), name.id);
  const vimra::widgets::TextBox& custom = *app->custom_field_box;
  EXPECT_EQ(hit_at(custom.centre_x, custom.centre_y), custom.id);
}

TEST_F(YouPage, AnItemWhollyAboveTheColumnHidesItsBox) {
  const SettingsLayout l = layout();
  const float rh = 1.25f * l.unit;
  // Items: the "Name" heading, then each name row's caption and value.
  const vimra::widgets::TextBox& first = app->profile_rows[0].box;
  // Both references are kept across the frames below, so they show the size each frame gave the
  // box; no row may be added or removed meanwhile.
  const vimra::widgets::TextBox& second = app->profile_rows[1].box;
  ASSERT_TRUE(mask_holds(first.id));

  // The first value is the third item, its band running from 2 to 3 rh. Scrolling by 2.5 rh cuts
  // it in half, and 3.5 rh puts it wholly above the column.
  app->settings_scroll_b = 2.5f * rh;  // the first value half above the column
  frame();
  EXPECT_GT(first.width, 0);
  EXPECT_TRUE(mask_holds(first.id)) << "half above: drawn and clipped";

  app->settings_scroll_b = 3.5f * rh;  // wholly above
  frame();
  // A hidden box is one of zero size, and it must leave the hit mask as well as the drawing.
  EXPECT_EQ(first.width, 0);
  EXPECT_EQ(first.height, 0);
  EXPECT_FALSE(mask_holds(first.id)) << "a press there reaches nothing";
  EXPECT_GT(second.width, 0);
  EXPECT_TRUE(mask_holds(second.id));

  // Back in view, the placement gives the box its place again.
  app->settings_scroll_b = 0;
  frame();
  EXPECT_GT(first.width, 0);
  EXPECT_TRUE(mask_holds(first.id));
}

// Expects a separator to be as many pixels thick as the zoom but never under one: at 0.5 it is
// still a full row, at 2.0 it is two.
TEST_F(YouPage, SeparatorsAreWholePixelsAtEveryZoom) {
  struct Case {
    float zoom;
    int rows;
  };
  for (const Case c : {Case{0.5f, 1}, Case{1.0f, 1}, Case{2.0f, 2}}) {
    resize(900, 600, c.zoom);
    frame();
    const SettingsLayout l = layout();
    const float rh = 1.25f * l.unit;
    // The first value item is the third; its separator ends with its band.
    const float line = std::max(c.zoom, 1.0f);
    // The band ends at 3 rh, so the separator begins its own thickness above that, cut down to a
    // whole pixel row.
    const auto top = static_cast<std::size_t>(l.content.y + 3 * rh - line);
    const auto x = static_cast<std::size_t>(l.panel.x) + 3;
    const auto dark = [&](std::size_t y) {
      const std::uint32_t p = pixel(x, y);
      // Averages the three colour channels; below 212 counts as separator, anything lighter as
      // background.
      return ((p & 0xFFu) + ((p >> 8) & 0xFFu) + ((p >> 16) & 0xFFu)) / 3 < 212;
    };
    EXPECT_FALSE(dark(top - 3)) << c.zoom;
    EXPECT_FALSE(dark(top - 1)) << c.zoom;
    for (int k = 0; k < c.rows; ++k) EXPECT_TRUE(dark(top + static_cast<std::size_t>(k))) << c.zoom << " row " << k;
    // Light rows directly above and below the dark ones fix the thickness exactly; a blurred edge
    // would darken one of them.
    EXPECT_FALSE(dark(top + static_cast<std::size_t>(c.rows))) << c.zoom;
  }
}

TEST_F(YouPage, RowsOfUnknownCategoriesAreNotListed) {
  std::erase_if(app->profile_rows, [](const ProfileRow& r) { return r.key != "name"; });
  // This row is filled in completely before the next emplace_back, which may move the rows and
  // leave the reference dangling.
  ProfileRow& odd = app->profile_rows.emplace_back();
  odd.key = "mystery";
  odd.label = "Mystery field";
  odd.category = "bogus";
  ProfileRow& pet = app->profile_rows.emplace_back();
  pet.key = "pet";
  pet.label = "Pet name";
  pet.category = "custom";
  frame();
  EXPECT_EQ(run("Mystery field"), nullptr);
  const auto* heading = run("Custom");
  const auto* label = run("Pet name");
  ASSERT_NE(heading, nullptr);
  ASSERT_NE(label, nullptr);
  // A known category gets its heading, then its rows, and stays above the custom field tail. It
  // also brings the two hints that a page of name rows alone leaves out.
  EXPECT_LT(heading->y, label->y);
  EXPECT_LT(label->y, run("Add a custom field")->y);
  EXPECT_NE(run("tick = shared with all friends"), nullptr);
  EXPECT_NE(run("override per friend on their page"), nullptr);
}

// The lookup neither folds case, trims spaces nor matches prefixes: "Email", "email " and "email2"
// all give nothing.
TEST(ProfileFieldLabels, ExactKeysOnly) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"name", "Preferred name"}, {"email", "Email"}, {"emergency", "Emergency contact"},
      {"email2", std::nullopt},   {"Email", std::nullopt}, {"email ", std::nullopt},
      {"", std::nullopt},         {"phone_label", std::nullopt},
  };
  for (const auto& [key, label] : cases) EXPECT_EQ(profile_field_label(key), label) << key;
  // The other direction: every key in the field table must have a label, so a field added to the
  // table alone fails here.
  for (const ProfileField& f : profile_field_table()) EXPECT_TRUE(profile_field_label(f.key)) << f.key;
}

}  // namespace
}  // namespace qorvat::ui
