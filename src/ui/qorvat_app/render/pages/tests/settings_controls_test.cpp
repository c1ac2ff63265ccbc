// The settings pages' layout rules and controls drawn into a 1920 × 1080
// canvas with a hit mask: rectangles, ids at the controls, captions in their
// line boxes, the pill row's wrapping, the clear buttons, the update status
// table, the download bar and the size texts.

#include <gtest/gtest.h>

#include <vector>

#include "manifest_testing.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"
#include "vimra/paint/colour.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"
#include "text_testing.hpp"

namespace qorvat::ui {
namespace {

using vimra::host::HitId;

// Controls are drawn with no app around them. A test reads the result in three places: the colours
// in pixels, the ids in mask and the texts in runs.
class SettingsControls : public ::testing::Test {
 protected:
  static constexpr std::size_t kW = 1920, kH = 1080;
  void SetUp() override {
    // The faces are loaded before anything is drawn, since widths, wrapping and shrinking all
    // depend on measured text.
    for (const vimra::text::EmbeddedFace& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
    renderer.set_run_observer([this](const vimra::text::DrawnRun& run) { runs.push_back(run); });
  }
  // The observer captures this and writes to runs. runs is declared after renderer and so is
  // destroyed first; without this line the renderer would outlive the vector its observer points
  // to.
  void TearDown() override { renderer.set_run_observer({}); }
  // The casts cut off the fraction, so 120.9 reads pixel 120. Coordinates must not be negative.
  HitId hit(float x, float y) const { return mask.at(static_cast<std::size_t>(x), static_cast<std::size_t>(y)); }
  // Rows lie one after another, kW pixels each. Nothing checks the bounds, so an x of kW or more
  // reads from a following row.
  std::uint32_t pixel(std::size_t x, std::size_t y) const { return pixels[y * kW + x]; }
  // The pixel shows the colour, each channel within 1.
  static bool shows_near(std::uint32_t pixel, std::uint32_t colour) {
    // Both values are compared as displayed, because the stored word is not the shown colour:
    // 0xffdbdbd7 shows #242428.
    const std::uint32_t a = vimra::paint::display_rgb(pixel), b = vimra::paint::display_rgb(colour);
    for (int shift : {16, 8, 0}) {
      // The channels are made signed before subtracting; unsigned, a difference of -1 would wrap
      // to a huge number.
      const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
      if (d < -1 || d > 1) return false;
    }
    return true;
  }
  // The first match wins, so an older run hides a newer one with the same text unless runs is
  // cleared. The pointer leads into runs and is stale once more text is drawn.
  const vimra::text::DrawnRun* run(std::string_view text) const {
    for (const auto& r : runs) {
      if (r.text == text) return &r;
    }
    return nullptr;
  }

  // Members are initialised in the order written, so pixels and damage must stay above canvas, and
  // canvas, renderer and mask above painter. The vector is spelled out because braces holding the
  // size and 0 would make a vector of two elements.
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kW * kH, 0);
  vimra::paint::PixelRect damage;
  vimra::paint::Canvas canvas{pixels, damage, kW, kH};
  vimra::host::HitMask mask{kW, kH};
  vimra::text::TextRenderer renderer;
  std::vector<vimra::text::DrawnRun> runs;
  ControlPainter painter{canvas, renderer, &mask};
};

TEST_F(SettingsControls, PanelAndRows) {
  // The inset is 6% of the width on each side and 3% of the height above and below: 100 + 60 = 160
  // and 50 + 24 = 74, leaving 880 by 752.
  const LayoutRect inner = inset_panel_layout(100, 50, 1000, 800);
  EXPECT_FLOAT_EQ(inner.x, 160);
  EXPECT_FLOAT_EQ(inner.y, 74);
  EXPECT_FLOAT_EQ(inner.w, 880);
  EXPECT_FLOAT_EQ(inner.h, 752);
  // The radius is the harmonic mean of the two sides, about 811 here.
  EXPECT_FLOAT_EQ(inner.radius, 2.0f * 880 * 752 / (880 + 752));
  // With both sides 0 the formula would divide 0 by 0; the result must be 0 and not NaN.
  EXPECT_FLOAT_EQ(harmonic_size(0, 0), 0);
  // The weights add up to 8, so one share of the 800 is 100. The fourth row has weight 0: it takes
  // no height, and the fifth starts at the same y of 500.
  const auto rows = split_rows(layout_rect(10, 100, 300, 800), {1, 1, 2, 0, 1, 1, 1, 1});
  EXPECT_FLOAT_EQ(rows[0].y, 100);
  EXPECT_FLOAT_EQ(rows[0].h, 100);
  EXPECT_FLOAT_EQ(rows[2].h, 200);
  EXPECT_FLOAT_EQ(rows[3].h, 0);
  EXPECT_FLOAT_EQ(rows[4].y, 500);
  EXPECT_FLOAT_EQ(rows[7].y + rows[7].h, 900) << "the last row takes what remains";
  for (const LayoutRect& r : rows) {
    EXPECT_FLOAT_EQ(r.x, 10);
    EXPECT_FLOAT_EQ(r.w, 300);
  }
}

TEST_F(SettingsControls, ActionButtonIdsCaptionAndDisabledPair) {
  const float b = 20;
  LayoutCursor cursor{100, 100, 900};
  // The id is the base 400 plus the slot 3.
  settings_action_button(painter, cursor, b, "Export", 400, 3, true, false, "writes a copy", theme::kActionButton);
  // Row 48 tall, the button 38.4 tall from y = 104.8, from x = 106.
  EXPECT_EQ(hit(110, 120), 403);
  EXPECT_EQ(hit(103, 120), vimra::host::kNoHit);
  const vimra::text::DrawnRun* caption = run("writes a copy");
  ASSERT_NE(caption, nullptr);
  EXPECT_FLOAT_EQ(caption->size, 0.85f * b);
  EXPECT_EQ(caption->colour, 0xFF7F7F7Fu);
  EXPECT_EQ(caption->weight, 400);
  EXPECT_FLOAT_EQ(caption->x, 100);
  EXPECT_GT(caption->y, 148);
  EXPECT_LT(caption->y, 148 + 1.25f * 0.85f * b);
  EXPECT_FLOAT_EQ(cursor.y, 100 + 2.4f * b + 0.9f * b + 0.85f * b * 1.25f);

  const float top = cursor.y;
  // The two flags are swapped against the first button: this one is disabled, and its caption is a
  // warning with its own colour and weight 600.
  settings_action_button(painter, cursor, b, "Wipe", 400, 4, false, true, "cannot be undone", theme::kActionButton);
  EXPECT_EQ(hit(110, top + 20), vimra::host::kNoHit) << "a disabled button answers no press";
  EXPECT_EQ(run("cannot be undone")->colour, 0xFF00C6AFu);
  EXPECT_EQ(run("cannot be undone")->weight, 600);
  // The disabled face is the disabled pair (0xffdbdbd7 shows #242428).
  const std::uint32_t face = pixel(115, static_cast<std::size_t>(top + 0.5f * 2.4f * b));
  EXPECT_TRUE(shows_near(face, theme::kDisabledButton.face)) << std::hex << face;

  // Focused and pressed by the frame's ids.
  painter.pressed = 405;
  LayoutCursor again{100, 600, 900};
  settings_action_button(painter, again, b, "Export", 400, 5, true, false, "", theme::kActionButton);
  const std::uint32_t pressed_face = pixel(115, 600 + 24);
  EXPECT_TRUE(shows_near(pressed_face, theme::kActionButton.second)) << std::hex << pressed_face;
  // If the two colours of the pair were within the tolerance of each other, the check above would
  // prove nothing; this one rules that out.
  EXPECT_FALSE(shows_near(pressed_face, theme::kActionButton.face));
}

// A label wider than its capped pill is drawn smaller, inside the pill, not cut at both ends.
TEST_F(SettingsControls, ALabelWiderThanItsCappedPillShrinksToFitIt) {
  const float h = 10;
  LayoutCursor cursor{100, 200, 300};
  const std::string label = "Synchronizacja wszystkich urządzeń floty teraz i zawsze, bez wyjątku";
  const std::vector<PillItem> wide = {{label, 700}};
  const auto placed = pill_row(painter, cursor, h, wide, "Open Sans", vimra::host::kNoHit);
  ASSERT_EQ(placed.size(), 1u);
  const vimra::text::DrawnRun* drawn = run(label);
  ASSERT_NE(drawn, nullptr);
  // The text is measured with the family, size and weight it was drawn with, so the width is that
  // of the shrunken label.
  const float width = renderer.measure(drawn->text, {drawn->family, drawn->size, 0, 0, 1, 0, drawn->weight});
  EXPECT_LT(drawn->size, h) << "the label keeps its size";
  // The label may fill 96% of the pill, about 282 of 294 pixels; the half pixel allows for
  // rounding in the measuring.
  EXPECT_LE(width, 0.96f * placed[0].w + 0.5f);
  const float left = drawn->anchor == vimra::text::Alignment::centre ? drawn->x - width / 2 : drawn->x;
  EXPECT_GE(left, placed[0].x);
  EXPECT_LE(left + width, placed[0].x + placed[0].w);
}

TEST_F(SettingsControls, PillRowWrapsAndMovesTheCursor) {
  const float h = 10;
  LayoutCursor cursor{100, 200, 300};
  const std::vector<PillItem> wide = {{std::string(80, 'W'), 700}};
  const auto one = pill_row(painter, cursor, h, wide, "Open Sans", vimra::host::kNoHit);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_FLOAT_EQ(one[0].w, 300 - 0.6f * h) << "a label wider than the cursor";
  EXPECT_FLOAT_EQ(one[0].x, 103);
  EXPECT_FLOAT_EQ(one[0].y, 202.5f);
  EXPECT_FLOAT_EQ(cursor.y, 225);

  LayoutCursor row{100, 400, 300};
  std::vector<PillItem> items;
  for (HitId id = 710; id < 716; ++id) items.push_back({"Option", id});
  const auto placed = pill_row(painter, row, h, items, "Open Sans", 712);
  ASSERT_EQ(placed.size(), items.size());
  // The loop compares each pill with the one before it, so the first row is counted here.
  std::size_t rows_used = 1;
  for (std::size_t i = 1; i < placed.size(); ++i) {
    if (placed[i].y > placed[i - 1].y) {
      ++rows_used;
      EXPECT_FLOAT_EQ(placed[i].x, 103);
      EXPECT_FLOAT_EQ(placed[i].y, placed[i - 1].y + 2.5f * h);
    } else {
      EXPECT_FLOAT_EQ(placed[i].x, placed[i - 1].x + placed[i - 1].w + 0.8f * h);
    }
    // The right limit is 397, the same margin of 3 as on the left.
    EXPECT_LE(placed[i].x + placed[i].w, 100 + 300 - 0.3f * h);
  }
  // Without a wrap the loop would have passed without testing the start of a new row.
  EXPECT_GT(rows_used, 1u);
  EXPECT_FLOAT_EQ(row.y, 400 + 2.5f * h * static_cast<float>(rows_used));
  for (std::size_t i = 0; i < placed.size(); ++i) {
    EXPECT_EQ(hit(placed[i].x + placed[i].w / 2, placed[i].y + placed[i].h / 2), items[i].id) << i;
  }
  const std::vector<std::string> labels = {"Off", "Low", "High"};
  const std::vector<std::uint32_t> codes = {0, 4, 9};
  // Ids go by position and not by code: 300 + 10 + 1 + index. Code 9 stands at index 2, so 313 is
  // selected.
  const PillOptions options = pill_items_from_options(labels, codes, 9, 300, 10);
  ASSERT_EQ(options.items.size(), 3u);
  EXPECT_EQ(options.items[0].id, 311);
  EXPECT_EQ(options.items[2].id, 313);
  EXPECT_EQ(options.items[1].label, "Low");
  EXPECT_EQ(options.selected, 313);
  // Code 5 is not in the list, so no pill is selected and none stands in for it.
  EXPECT_EQ(pill_items_from_options(labels, codes, 5, 300, 10).selected, vimra::host::kNoHit);
}

TEST_F(SettingsControls, TextPillTakesItsLines) {
  vimra::widgets::Checkbox pill(720);
  LayoutCursor cursor{100, 100, 400};
  // The call writes label, text size, width, height and centre into the checkbox, which brings
  // only its id.
  layout_text_pill(painter, cursor, 16, "Install updates automatically", pill);
  EXPECT_EQ(pill.label, "Install updates automatically");
  EXPECT_FLOAT_EQ(pill.text_size, 16);
  EXPECT_LE(pill.width, 400);
  EXPECT_FLOAT_EQ(pill.centre_x, 100 + pill.width / 2);
  // The cursor moves by the pill's real height plus 0.7 text sizes, 11.2 here, so wrapped pills
  // push down what follows.
  EXPECT_FLOAT_EQ(cursor.y, 100 + 0.7f * 16 + pill.height);
  EXPECT_EQ(hit(pill.centre_x, pill.centre_y), 720);
  LayoutCursor narrow{100, 500, 120};
  vimra::widgets::Checkbox tall(721);
  layout_text_pill(painter, narrow, 16, "Install updates automatically", tall);
  // The text is wider than 120, so the width stops at the cursor's and the height grows instead.
  EXPECT_FLOAT_EQ(tall.width, 120);
  EXPECT_GT(tall.height, 1.3f * 16) << "wrapped onto several lines";
}

TEST_F(SettingsControls, ClearButtons) {
  const std::array<LayoutRect, 3> rows = {layout_rect(100, 100, 600, 40), layout_rect(100, 150, 600, 40),
                                          layout_rect(100, 200, 600, 40)};
  // The second argument is the index of the armed row. The ids start at 900 + 2, so the two
  // buttons are 902 and 903; the third row holds the note and no button.
  clear_buttons(painter, rows, std::uint8_t{1}, 900, 14, theme::kWipeButton);
  EXPECT_EQ(hit(400, 120), 902);
  EXPECT_EQ(hit(400, 170), 903);
  // The button is narrower than its row, and the space beside it answers no press.
  EXPECT_EQ(hit(150, 120), vimra::host::kNoHit);
  EXPECT_NE(run("Clear waves"), nullptr);
  EXPECT_NE(run("Tap again \u2014 clear everything"), nullptr);
  const vimra::text::DrawnRun* note =
      run("hides it on every device of yours and discards the recordings \u2014 their copy stays theirs");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->family, "Oxanium");
  EXPECT_FLOAT_EQ(note->x, 100 + 0.3f * 14);
  EXPECT_FLOAT_EQ(note->y, 220);
  EXPECT_EQ(note->colour, 0xFF7F7F7Fu);
  // The first drawing's runs would otherwise still be found and satisfy the checks below.
  runs.clear();
  // An armed index of 0 means the first row; that nothing is armed is said by nullopt, as in the
  // next test.
  clear_buttons(painter, rows, std::uint8_t{0}, 900, 14, theme::kWipeButton);
  EXPECT_NE(run("Tap again \u2014 clear waves"), nullptr);
  EXPECT_NE(run("Clear history"), nullptr);
}

TEST_F(SettingsControls, TheClearNoteStaysWithinItsRowAndClip) {
  const std::array<LayoutRect, 3> rows = {layout_rect(100, 100, 300, 40), layout_rect(100, 150, 300, 40),
                                          layout_rect(100, 200, 300, 40)};
  // The clip is given by its edges, not its size: it ends at x = 400 and y = 240, where the rows
  // end too.
  const vimra::paint::PixelRect clip{100, 100, 400, 240};
  clear_buttons(painter, rows, std::nullopt, 900, 14, theme::kWipeButton, clip);
  std::vector<const vimra::text::DrawnRun*> note;
  for (const auto& r : runs) {
    // The second button's row ends at 190, so runs below 200 are the note's. The pointers are
    // collected after all drawing is done, when runs no longer grows.
    if (r.y > 200) note.push_back(&r);
  }
  ASSERT_FALSE(note.empty());
  for (const auto* r : note) {
    const float width = renderer.measure(r->text, {r->family, r->size, r->colour, 0, 1, 0, r->weight});
    EXPECT_LE(r->x + width, 400.0f) << r->text;
    EXPECT_GT(r->y, 200.0f);
    EXPECT_LT(r->y, 240.0f);
  }
  for (std::size_t y = 0; y < kH; ++y) {
    // Untouched pixels are 0, so this catches fills as well as text past the clip. ASSERT stops at
    // the first stray pixel; EXPECT could report over a million.
    for (std::size_t x = 400; x < kW; ++x) ASSERT_EQ(pixel(x, y), 0u) << x << "," << y;
  }
}

TEST_F(SettingsControls, UpdateStatusTable) {
  const network::UpdateVersion running{1, 2, 0};
  const theme::ButtonColours mine = theme::kUpdateButton;
  struct Case {
    ManifestSlot state;
    bool busy;
    std::string text;
    bool custom;
    bool enabled;
  };
  const auto entry = testing::manifest_entry;
  // Only a release newer than the running 1.2.0 gets the given colours; while busy it keeps them
  // but is not enabled. An older one, such as 1.1.9, is named but stays grey. The same version
  // reads "Already on", with its last 0 dropped.
  const std::vector<Case> cases = {
      {CheckUnsettled{}, false, "Checking release\u2026", false, false},
      {CheckFailedSlot{}, false, "release unavailable", false, false},
      {NoArtefactRow{}, false, "No release build for this device", false, false},
      {entry({1, 2, 0}), false, "Already on release 1.2", false, false},
      {entry({1, 3, 4}), false, "Get release 1.3.4", true, true},
      {entry({1, 3, 4}), true, "Get release 1.3.4", true, false},
      {entry({1, 1, 9}), false, "Get release 1.1.9", false, false},
      {entry({0, 9, 0}), true, "Get release 9", false, false},
  };
  // Version digits are written in the current number base, so the expected texts hold in base 10
  // only.
  const testing::BaseScope decimal(10);
  for (const Case& c : cases) {
    const UpdateStatus s = update_status(c.state, running, "release", mine, c.busy);
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.colours, c.custom ? mine : theme::kDisabledButton) << c.text;
    EXPECT_EQ(s.enabled, c.enabled) << c.text;
  }
}

TEST_F(SettingsControls, DownloadBar) {
  const float c = 20;
  const auto bar_at = [&](std::uint64_t received, std::optional<std::uint64_t> total,
                          std::optional<std::string_view> header) {
    std::fill(pixels.begin(), pixels.end(), 0u);
    runs.clear();
    LayoutCursor cursor{100, 100, 500};
    update_progress(painter, cursor, c, header, received, total);
    return cursor.y - 0.6f * c;  // the bar's top
  };
  struct Case {
    std::uint64_t received;
    std::optional<std::uint64_t> total;
    std::string status;
    float filled;  // of the bar's 500 pixels
  };
  // 50 of 200 fills a quarter of 500, which is 125. A total of 0 must not be divided by, and with
  // no total the text gives the amount received instead: 5 << 20 bytes are 5 MiB.
  const std::vector<Case> cases = {
      {50, 200, "Downloading", 125},
      {300, 200, "Updating\u2026", 500},   // never wider than the track
      {0, 0, "Updating\u2026", 0},         // a total of 0: the track only
      {5u << 20, std::nullopt, "Downloading 5 MiB\u2026", 0},
  };
  const testing::BaseScope decimal(10);
  for (const Case& k : cases) {
    const float top = bar_at(k.received, k.total, std::nullopt);
    EXPECT_NE(run(k.status), nullptr) << k.status;
    const auto y = static_cast<std::size_t>(top) + 2;
    // The probes are the track's first pixel, the last filled one, the first unfilled one and the
    // track's last.
    for (const float x : {100.0f, 100 + k.filled - 1, 100 + k.filled, 599.0f}) {
      // A fill of 0 puts a probe at 99 and a full one puts it at 600, both outside the track.
      if (x < 100 || x >= 600) continue;
      const bool fill = x < 100 + k.filled;
      EXPECT_EQ(pixel(static_cast<std::size_t>(x), y), vimra::paint::under(0, fill ? theme::kMark : theme::kPaper))
          << k.status << " at " << x;
    }
    // The track runs from 100 to 599, so 600 must be untouched.
    EXPECT_EQ(pixel(600, y), 0u);
  }
  const float with_header = bar_at(50, 200, "Qorvat 1.3");
  const vimra::text::DrawnRun* header = run("Qorvat 1.3");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->colour, 0xFF0F0F0Fu);
  // The header and the status line each take 6 + 7 + 25 = 38, so the bar starts at 176.
  EXPECT_FLOAT_EQ(with_header, 100 + 0.3f * c + 0.35f * c + 1.25f * c + 0.3f * c + 0.35f * c + 1.25f * c);
}

TEST_F(SettingsControls, SizeTextsAndCategories) {
  const testing::BaseScope decimal(10);
  struct Case {
    std::uint64_t bytes;
    std::string want;
  };
  // KiB are cut to whole numbers, not rounded: 1048575 is one byte short of 1 MiB and reads 1023
  // KiB. MiB have one decimal, also when it is 0.
  const std::vector<Case> cases = {
      {0, "0 B"}, {1023, "1023 B"}, {1024, "1 KiB"}, {1048575, "1023 KiB"}, {1572864, "1.5 MiB"}, {1048576, "1.0 MiB"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_size_text(c.bytes), c.want);
  EXPECT_EQ(profile_category_label("name"), "Name");
  EXPECT_EQ(profile_category_label("sensitive"), "Sensitive");
  EXPECT_EQ(profile_category_label("custom"), "Custom");
  // Keys match by exact case, and an unknown or empty one gives no label at all.
  EXPECT_EQ(profile_category_label("Name"), std::nullopt);
  EXPECT_EQ(profile_category_label(""), std::nullopt);
}

}  // namespace
}  // namespace qorvat::ui
