// The Conversation screen's frame around its rows: the back label beside the
// window chrome's badge and title, the list region published for the host's
// scroll blit (and the ids that move with it), the "pre-rows" stage, the room
// kept for the filter chip and the text viewer.

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "conversation_screen_testing.hpp"
#include "vimra/host/chrome_frame.hpp"
#include "vimra/paint/finalize.hpp"

namespace qorvat::ui {
namespace {

using vimra::host::HitId;
using vimra::paint::PixelRect;
using vimra::text::DrawnRun;

// Axis-aligned box in framebuffer pixels, used to ask whether two drawn texts collide.
struct RunBox {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The comparisons are strict, so boxes that only share an edge do not overlap: {0,0,10,10} and
  // {10,0,20,10} give 10 < 10, which is false.
  bool overlaps(const RunBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

class ConversationFrameTest : public ConversationScreenTest {
 protected:
  // The badge as the tick sets it for an open conversation.
  void show_badge() {
    app->chrome->accent = vimra::host::ChromeAccent{0xFF7F7F7Fu, true};
    app->chrome->accent_dirty = true;
  }
  // "Ada" is also drawn as the conversation header's own title, so the text alone is ambiguous and
  // the font family picks out the window's. The pointer leads into runs and must not be kept
  // across another frame().
  const DrawnRun* chrome_title() const {
    for (const DrawnRun& r : runs) {
      if (r.text == "Ada" && r.family == "Open Sans") return &r;
    }
    return nullptr;
  }
  // Alternates the two sides, starting with an outgoing row. The list must end up with at least
  // one row, because rows().back() is read afterwards.
  void add_rows(int n) {
    for (int i = 0; i < n; ++i) add("row " + std::to_string(i), i % 2 == 0);
    view().dismissed_row = RowRef{app->open_conversation.value(), rows().back().timestamp, true};
  }
  // Reads the hit ids line by line with the max edges excluded. Two results compare meaningfully
  // only when both came from the same rectangle.
  std::vector<HitId> ids_in(const PixelRect& r) const {
    std::vector<HitId> out;
    for (std::size_t y = r.min_y; y < r.max_y; ++y) {
      for (std::size_t x = r.min_x; x < r.max_x; ++x) out.push_back(hit(x, y));
    }
    return out;
  }
  // A left-anchored run's box, a line high.
  RunBox box_of(const DrawnRun& r) {
    // The width is measured with the run's own family, size and weight, since another style would
    // give another width. Vertically the box is 1.2 times the size, centred on y: a run of size 20
    // at y 100 spans 88 to 112.
    vimra::text::TextStyle s;
    s.family = r.family;
    s.size = r.size;
    s.weight = r.weight;
    const float width = renderer.measure(r.text, s);
    return {r.x, r.y - 0.6f * r.size, r.x + width, r.y + 0.6f * r.size};
  }
};

TEST_F(ConversationFrameTest, TheBackLabelAndTheChromesTitleEachReadAndAnswerTheirOwnPresses) {
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1280, 800}, {1920, 1080}, {640, 400}, {900, 1400}};
  for (const auto& [w, h] : sizes) {
    resize(w, h);
    show_badge();
    frame();
    const DrawnRun* back = run("\u2039 Contacts");
    const DrawnRun* title = chrome_title();
    ASSERT_NE(back, nullptr) << w << "x" << h;
    ASSERT_NE(title, nullptr) << w << "x" << h;
    // Empty when there is no badge to stand beside, so it is asserted before badge->y is read
    // below.
    const std::optional<vimra::host::TitlePlace> badge = vimra::host::title_beside_badge(*app->chrome);
    ASSERT_TRUE(badge);
    // The badge is a disc centred at (A, A); the title stands beside it.
    const RunBox chrome{0, 0, box_of(*title).x1, vimra::host::title_strip_bottom(*app->chrome)};
    EXPECT_FALSE(box_of(*back).overlaps(chrome)) << w << "x" << h;
    EXPECT_EQ(hit(static_cast<std::size_t>(back->x + 4), static_cast<std::size_t>(back->y)),
              app->blocks.panel_back_hit)
        << w << "x" << h;
    // One value serves as both x and y because the disc's centre lies on the diagonal; the press
    // must reach the chrome's button, not the back label.
    const auto a = static_cast<std::size_t>(badge->y);
    EXPECT_EQ(hit(a, a), app->chrome->buttons[3].hit_id) << w << "x" << h;
    // The rows start below the label.
    EXPECT_LE(view().visible_list_height, static_cast<float>(h) - back->y - units().k + 0.5f) << w << "x" << h;
  }
}

TEST_F(ConversationFrameTest, TheViewersButtonsStandBelowTheChromesTitle) {
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1280, 800}, {640, 400}, {900, 1400}};
  // The first pass opens the image viewer, which takes both an application flag and a state in the
  // view; the second opens the text viewer, which takes the view's state alone.
  for (const bool reader : {false, true}) {
    if (reader) {
      view().text_viewer.emplace().lines = {"a line"};
    } else {
      app->image_viewer_open = true;
      view().image_viewer.emplace();
    }
    for (const auto& [w, h] : sizes) {
      resize(w, h);
      show_badge();
      frame();
      const DrawnRun* back = run("\u2039 Back");
      const DrawnRun* title = chrome_title();
      ASSERT_NE(back, nullptr) << w << "x" << h;
      ASSERT_NE(title, nullptr) << w << "x" << h;
      const RunBox chrome{0, 0, box_of(*title).x1, vimra::host::title_strip_bottom(*app->chrome)};
      // Takes the label's upper edge the way box_of does, 0.6 of the size above its centre, and
      // allows one pixel of rounding.
      EXPECT_GE(back->y - 0.6f * back->size, chrome.y1 - 1.0f) << (reader ? "reader " : "viewer ") << w << "x" << h;
      EXPECT_EQ(hit(static_cast<std::size_t>(back->x), static_cast<std::size_t>(back->y)), app->blocks.viewer_hit_base)
          << w << "x" << h;
    }
    // Both viewers are closed after each pass, otherwise the image viewer would still be open
    // while the reader is being checked.
    view().text_viewer.reset();
    view().image_viewer.reset();
    app->image_viewer_open = false;
  }
}

TEST_F(ConversationFrameTest, WithoutABadgeTheBackLabelStandsOnTheContentTop) {
  app->chrome->backdrop.reset();
  app->chrome->accent.reset();
  frame();
  const DrawnRun* back = run("\u2039 Contacts");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->y, static_cast<float>(vimra::host::layout_unit_px(viewport.harmonic, viewport.zoom)));
  EXPECT_EQ(hit(static_cast<std::size_t>(back->x + 4), static_cast<std::size_t>(back->y)), app->blocks.panel_back_hit);
}

TEST_F(ConversationFrameTest, TheListRegionIsPublishedWithTheBandsThatStayPut) {
  add_rows(40);
  app->status_notice = "copied";
  settle();
  ASSERT_TRUE(app->scroll_region);
  // Refers into the optional itself, and the later frames leave that empty, so r is read only
  // before the next frame() call.
  const ScrollRegion& r = *app->scroll_region;
  EXPECT_EQ(r.list, kConversationList);
  const DrawnRun* back = run("\u2039 Contacts");
  ASSERT_NE(back, nullptr);
  const float k = units().k;
  EXPECT_EQ(r.region.min_x, 0u);
  EXPECT_EQ(r.region.max_x, viewport.width);
  // The list's top is the label's centre plus K. The region holds whole pixels while the layout
  // works in floats, hence the tolerance of one.
  EXPECT_NEAR(static_cast<float>(r.region.min_y), back->y + k, 1.0f) << "the list starts under the back label";
  EXPECT_NEAR(static_cast<float>(r.region.height()), view().visible_list_height, 1.0f);
  const DrawnRun* chip = run("All");
  const DrawnRun* notice = run("copied");
  ASSERT_NE(chip, nullptr);
  ASSERT_NE(notice, nullptr);
  // Tests a run's anchor point, not its whole box, against the repaint rectangles, whose max edges
  // are excluded.
  const auto covered = [&](const DrawnRun& d) {
    return std::ranges::any_of(r.repaint, [&](const PixelRect& p) {
      return p.min_y <= d.y && d.y < p.max_y && p.min_x <= d.x && d.x < p.max_x;
    });
  };
  EXPECT_TRUE(covered(*chip)) << "the filter chip stays put";
  EXPECT_TRUE(covered(*notice)) << "the notice band stays put";
  // The newest of the forty rows is the lowest in the list.
  const DrawnRun* row = run("row 39");
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(covered(*row)) << "rows move with the blit";

  view().pending_link = "https://example.org";
  frame();
  EXPECT_FALSE(app->scroll_region) << "the sheet over the list's bottom does not move";
  // The link is cleared first, so that the image viewer is the only reason left for the missing
  // region.
  view().pending_link.reset();
  app->image_viewer_open = true;
  frame();
  EXPECT_FALSE(app->scroll_region);
}

TEST_F(ConversationFrameTest, AfterAScrollBlitEveryRowAnswersWhereItIsDrawn) {
  add_rows(80);
  ConversationView& scrolled = app->conversation_views.emplace_back();
  scrolled.key = *app->open_conversation;
  settle();
  // The steps below move the list by 40, then 15, then 105 pixels in total from its start, so a
  // limit above 200 keeps any of them from being cut short.
  ASSERT_GT(app->conversation_scroll_max, 200.0f);
  for (const std::int32_t dy : {40, -25, 90}) {
    scrolled.scroll += static_cast<float>(dy);
    // The view's offset and the pending amount change together: the first says where the rows
    // belong, the second how far the existing pixels must move. Both are set before frame_damage,
    // after which the blit request is read.
    app->pending_scroll = dy;
    const PixelRect clip = app->frame_damage(viewport.width, viewport.height);
    ASSERT_TRUE(app->scroll_request) << dy;
    // Copied, because its region is still needed after two more frames have been rendered.
    const vimra::host::ScrollRequest blit = *app->scroll_request;
    // The host moves the framebuffer before the frame patches it.
    vimra::paint::scroll_pixels(pixels, viewport.width, viewport.height, blit.region.min_x, blit.region.min_y,
                                blit.region.max_x, blit.region.max_y, blit.dy);
    frame(clip);
    // Collected before the whole frame below rewrites the ids; that second frame is the reference
    // the patched ones are held against.
    const std::vector<HitId> patched = ids_in(blit.region);
    frame();
    EXPECT_EQ(patched, ids_in(blit.region)) << "the blit frame's ids against a whole frame's, dy " << dy;
  }
}

TEST_F(ConversationFrameTest, ARowsStageIsMarkedBeforeTheRowsUnlessAViewerTakesTheScreen) {
  app->render_verbose = true;
  add("hello");
  struct Case {
    bool viewer;
    const char* want;
  };
  const Case cases[] = {
      {false, "PERF: render stages on Conversation \u2014 bg+chrome 0ms, pre-rows 0ms, body 0ms, tail 0ms"},
      {true, "PERF: render stages on Conversation \u2014 bg+chrome 0ms, body 0ms, tail 0ms"},
  };
  for (const Case& c : cases) {
    app->image_viewer_open = c.viewer;
    // Earlier frames log stage lines too, and the comparison expects exactly one line, from this
    // case's frame alone.
    logging::clear_log();
    frame();
    EXPECT_EQ(qorvat::testing::log_lines_starting("PERF: render stages"), std::vector<std::string>{c.want});
  }
}

TEST_F(ConversationFrameTest, TheNewestRowStandsClearOfTheFilterChip) {
  // Ours: it ends at the list's right edge, where the chip sits.
  add("ours, at the right", true);
  // With the newest row dismissed no row is active, so the text is measured as a plain row without
  // the opened block around it.
  view().dismissed_row = RowRef{app->open_conversation.value(), rows().back().timestamp, true};
  frame();
  const DrawnRun* chip = run("All");
  const DrawnRun* row = run("ours, at the right");
  ASSERT_NE(chip, nullptr);
  ASSERT_NE(row, nullptr);
  // Half of 1.3 is 0.65: with K at 20 the chip is 26 high and its top lies 13 above the label's
  // centre.
  const float chip_top = chip->y - 0.65f * units().k;  // the label is centred on the 1.3·K chip
  EXPECT_LE(row->y + 0.5f * row->size, chip_top);
}

TEST_F(ConversationFrameTest, TheTextViewerShowsItsLinesFromItsOffsetsAndOnlyItsIdsAnswer) {
  add("hidden behind the viewer");
  TextViewer& tv = view().text_viewer.emplace();
  tv.caption = "notes.txt";
  for (int i = 0; i < 200; ++i) tv.lines.push_back("line " + std::to_string(i));
  // The text size and line pitch the viewer is expected to use; with K at 20 they are 12.4 and
  // 14.88.
  const float t = 0.62f * units().k, step = 1.2f * t;
  struct Case {
    float scroll_y, scroll_x;
    int first;
  };
  const Case cases[] = {{0, 0, 0}, {step * 10.5f, 0, 10}, {0, 30, 0}, {step * 500, 0, 200}};
  for (const Case& c : cases) {
    tv.scroll_y = c.scroll_y;
    tv.scroll_x = c.scroll_x;
    frame();
    EXPECT_FALSE(drawn("hidden behind the viewer"));
    EXPECT_FALSE(drawn("\u2039 Contacts"));
    ASSERT_TRUE(drawn("notes.txt"));
    std::vector<const DrawnRun*> lines;
    for (const DrawnRun& r : runs) {
      if (r.text.starts_with("line ")) lines.push_back(&r);
    }
    if (c.first >= 200) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()->text, "line " + std::to_string(c.first));
    // Sideways scrolling moves the text left from a margin of K: with K at 20 and an offset of 30
    // the line starts at -10, outside the window.
    EXPECT_FLOAT_EQ(lines.front()->x, units().k - c.scroll_x);
    EXPECT_NEAR(lines[1]->y - lines[0]->y, step, 1e-3);
    EXPECT_LE(lines.back()->y, static_cast<float>(viewport.height) - 1.6f * t) << "no line starts in the caption's band";
    if (c.first == 0 && c.scroll_x == 0) {
      // The first line's letters stand below "‹ Back", not under it.
      const RunBox top = box_of(*lines.front());
      EXPECT_NE(hit(static_cast<std::size_t>(top.x0 + 2), static_cast<std::size_t>(top.y0 + 1)),
                app->blocks.viewer_hit_base)
          << top.y0;
    }
  }
  const HitId v = app->blocks.viewer_hit_base;
  // The runs are those of the last case, scrolled past the end of the text, so the button must
  // answer even with no line on screen.
  const DrawnRun* save = run("save");
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(hit(static_cast<std::size_t>(save->x), static_cast<std::size_t>(save->y)), v + 2) << "save acts";
  // A coarse grid, 97 by 50 pixels, starting at y 100; the strip above that is not examined. The
  // hidden row's ids must not show through at any sampled point.
  for (std::size_t y = 100; y < viewport.height; y += 50) {
    for (std::size_t x = 0; x < viewport.width; x += 97) {
      const HitId id = hit(x, y);
      EXPECT_TRUE(id == vimra::host::kNoHit || (id >= v && id < v + 8)) << x << "," << y << " " << id;
    }
  }
}

}  // namespace
}  // namespace qorvat::ui
