// The pointer through the chrome event hook: border and background presses,
// the right button, click counting in the compose box, drags and hover moves.

#include "input_fixture.hpp"
#include "qorvat/ui/qorvat_app/driver/pointer.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using namespace std::chrono_literals;

class PointerInput : public InputTest {
 protected:
  // The Conversation screen with `text` in the focused-free compose box.
  void open_compose(std::string_view text) {
    testing::open_woven_conversation(*app);
    app->screen = Screen::conversation();
    app->compose_box->set_text(text, renderer);
    frame();
  }
  // A point over character i of the compose box, a little right of its left edge
  // (the caret box is centred on the caret).
  std::pair<float, float> over_char(std::size_t i) {
    auto& b = *app->compose_box;
    const std::size_t keep = b.caret;
    b.caret = i;
    const vimra::widgets::CaretBox r = b.caret_rect();
    b.caret = keep;
    return {r.x + r.width / 2 + 0.3f * b.advances.at(i), r.y + r.height / 2};
  }
  std::pair<std::size_t, std::size_t> compose_selection() const {
    const auto& box = *app->compose_box;
    return {box.anchor.value_or(box.caret), box.caret};
  }
};

TEST_F(PointerInput, ABorderPressResizesEvenOverAWidget) {
  app->set_focus(std::nullopt);  // the start gave the handle field the caret
  const auto [x, y] = centre(*app->pair_words_box);
  // The handle box's id reaches the left border band at its height.
  host::fill_hit_rect(app->chrome->mask, 0, static_cast<std::int64_t>(y) - 2, 10, static_cast<std::int64_t>(y) + 2,
                      app->pair_words_box->id);
  EXPECT_EQ(press_at(1, y), host::resize_request(host::ResizeZone::left));
  EXPECT_FALSE(app->focus);
  // Maximised there is no border: the box takes the press.
  ctx.maximised = true;
  EXPECT_EQ(press_at(1, y), host::request::kNothing);
  EXPECT_EQ(app->focus, app->pair_words_box->id);
  (void)x;
}

TEST_F(PointerInput, TheBackgroundMovesTheWindowAndTakesTheFocus) {
  const auto [x, y] = centre(*app->pair_words_box);
  EXPECT_EQ(press_at(x, y), host::request::kNothing);
  event(ce::MouseButton{0, 0, true});
  ASSERT_EQ(app->focus, app->pair_words_box->id);
  ASSERT_EQ(app->chrome->hit_at(400, 100), host::kNoHit);
  EXPECT_EQ(press_at(400, 100), host::request::kBeginMove);
  EXPECT_FALSE(app->focus);
  EXPECT_FALSE(app->pair_words_box->focused);
}

TEST_F(PointerInput, TheRightButtonNeitherFocusesNorCounts) {
  app->set_focus(std::nullopt);  // the start gave the handle field the caret
  const auto [x, y] = centre(*app->pair_words_box);
  EXPECT_EQ(press_at(x, y, 1), host::request::kHandled);
  EXPECT_FALSE(app->focus);
  EXPECT_EQ(app->click_count, 0);
  EXPECT_FALSE(app->dragging_widget);
}

TEST_F(PointerInput, PressesInQuickSuccessionSelectAWordThenEverything) {
  open_compose("hello brave world");
  const auto& box = *app->compose_box;
  // Over the "r" of "brave".
  const auto [x, y] = over_char(7);
  ASSERT_EQ(app->chrome->hit_at(x, y), box.id);
  struct Step {
    std::uint8_t count;
    std::pair<std::size_t, std::size_t> selection;
  } steps[] = {{1, {7, 7}}, {2, {6, 11}}, {3, {0, 17}}, {3, {0, 17}}};
  for (const Step& s : steps) {
    SCOPED_TRACE(static_cast<int>(s.count));
    EXPECT_EQ(press_at(x, y), host::request::kNothing);
    event(ce::MouseButton{0, 0, true});
    EXPECT_EQ(app->click_count, s.count);
    EXPECT_EQ(compose_selection(), s.selection);
    clock.advance(150ms);
  }
  EXPECT_EQ(app->focus, box.id);
  // A pause longer than the window starts counting afresh.
  clock.advance(kMultiClickWindow);
  press_at(x, y);
  EXPECT_EQ(app->click_count, 1);
}

TEST_F(PointerInput, ADragAfterADoubleClickKeepsTheSelection) {
  open_compose("hello brave world");
  const auto [x, y] = over_char(2);
  const auto [far, far_y] = over_char(12);
  press_at(x, y);
  event(ce::MouseButton{0, 0, true});
  press_at(x, y);
  ASSERT_EQ(app->click_count, 2);
  const auto selected = compose_selection();
  event(ce::PointerMoved{far, far_y});
  EXPECT_EQ(compose_selection(), selected);
  event(ce::MouseButton{0, 0, true});
  // A single press and a drag select from the caret.
  clock.advance(kMultiClickWindow + 1ms);
  press_at(x, y);
  ASSERT_EQ(app->compose_box->caret, 2u);
  event(ce::PointerMoved{far, far_y});
  EXPECT_EQ(app->compose_box->anchor, 2u);
  EXPECT_EQ(app->compose_box->caret, 12u);
}

TEST_F(PointerInput, AMoveWithinOneWidgetAsksForNothing) {
  const auto [x, y] = centre(*app->pair_words_box);
  event(ce::PointerMoved{x, y});
  EXPECT_EQ(app->hovered_hit, app->pair_words_box->id);
  EXPECT_TRUE(app->pointer_over_text);
  EXPECT_TRUE(app->pair_words_box->hovered);
  EXPECT_EQ(app->cursor_at(ctx, x, y), host::kCursorText);
  EXPECT_TRUE(redraw_asked());
  app->needs_redraw = false;
  EXPECT_EQ(event(ce::PointerMoved{x + 5, y}), host::request::kHandled);
  EXPECT_FALSE(redraw_asked());
  EXPECT_FALSE(app->needs_redraw);
  // Onto the background: the hover goes.
  event(ce::PointerMoved{400, 100});
  EXPECT_FALSE(app->pair_words_box->hovered);
  EXPECT_FALSE(app->pointer_over_text);
  EXPECT_EQ(app->cursor_at(ctx, 400, 100), host::kCursorArrow);
  EXPECT_TRUE(redraw_asked());
}

TEST_F(PointerInput, LeavingTheWindowClearsTheHoverButKeepsTheHoveredId) {
  const auto [x, y] = centre(*app->pair_words_box);
  event(ce::PointerMoved{x, y});
  redraw_asked();
  EXPECT_EQ(event(ce::PointerLeft{}), host::request::kHandled);
  EXPECT_FALSE(app->pair_words_box->hovered);
  EXPECT_EQ(app->hovered_hit, app->pair_words_box->id);
  EXPECT_TRUE(redraw_asked());
  event(ce::PointerLeft{});
  EXPECT_FALSE(redraw_asked());
}

TEST_F(PointerInput, AClickInTheHandleBoxPlacesTheCaretAndTheButtonActsOnRelease) {
  scripted_worker();
  const auto [x, y] = centre(*app->pair_words_box);
  click_at(x, y);
  ASSERT_EQ(app->focus, app->pair_words_box->id);
  EXPECT_TRUE(app->pair_words_box->caret_shown);
  type("alice");
  frame();
  const auto [bx, by] = centre(*app->attest_button);
  ASSERT_EQ(app->chrome->hit_at(bx, by), app->attest_button->id);
  EXPECT_EQ(click_at(bx, by), host::request::kNothing);
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Attesting));
  auto asked = worker->queries.try_recv();
  ASSERT_TRUE(asked);
  ASSERT_TRUE(std::holds_alternative<network::Probe>(*asked));
  // Nothing acts twice.
  event(ce::MouseButton{0, 0, true});
  EXPECT_FALSE(worker->queries.try_recv());
}

TEST(WordAround, ClassesAndLineBreaks) {
  const std::u32string text = U"ab_1 +-  x\ny";
  struct Case {
    std::size_t at;
    std::pair<std::size_t, std::size_t> word;
  } cases[] = {{0, {0, 4}}, {3, {0, 4}}, {4, {4, 5}}, {5, {5, 7}}, {7, {7, 9}}, {9, {9, 10}}, {10, {10, 11}},
               {11, {11, 12}}, {99, {11, 12}}};
  for (const Case& c : cases) EXPECT_EQ(word_around(text, c.at), c.word) << c.at;
  EXPECT_EQ(word_around(std::u32string_view(), 3), (std::pair<std::size_t, std::size_t>{0, 0}));
}

}  // namespace
}  // namespace qorvat::ui
