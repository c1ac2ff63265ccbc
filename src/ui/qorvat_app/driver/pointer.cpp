// The pointer branches of the chrome event hook.

#include "qorvat/ui/qorvat_app/driver/pointer.hpp"
#include "qorvat/ui/qorvat_app/driver/wheel.hpp"

#include <algorithm>
#include <cwctype>

#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/ui/qorvat_app/input/focus.hpp"
#include "qorvat/ui/qorvat_app/input/keys.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using vimra::widgets::MultiTextBox;
using vimra::widgets::TextBox;

host::HitId hit_under(const QorvatApp& app, float x, float y) { return app.chrome ? app.chrome->hit_at(x, y) : host::kNoHit; }

// Whether a chrome control's hovered flag changed.
bool hover_chrome(QorvatApp& app, host::HitId h) {
  if (!app.chrome) return false;
  bool changed = false;
  for (vimra::widgets::ChromeButton& b : app.chrome->buttons) {
    const bool over = b.hit_id != host::kNoHit && b.hit_id == h;
    changed |= b.hovered != over;
    b.hovered = over;
  }
  return changed;
}

bool own_avatar_changed(QorvatApp& app, host::HitId h) {
  const bool over = app.own_avatar_hit != host::kNoHit && app.own_avatar_hit == h;
  const bool changed = over != app.own_avatar_hovered;
  app.own_avatar_hovered = over;
  return changed;
}

// Tells every widget of the screen whether the pointer is over it; whether a
// hovered one takes typed text.
bool hover_pass(QorvatApp& app, host::HitId h) {
  class Hover final : public host::WidgetVisitor {
   public:
    explicit Hover(host::HitId h) : h_(h) {}
    void visit(host::Widget& w) override {
      host::HoverTarget* target = w.as_hover();
      if (target == nullptr) return;
      const bool over = h_ != host::kNoHit && w.hit_id() == h_;
      target->set_hovered(over);
      text_ |= over && w.accepts_text();
    }
    bool text() const { return text_; }

   private:
    host::HitId h_;
    bool text_ = false;
  };
  Hover hover(h);
  visit_screen_widgets(app, hover);
  return hover.text();
}

// The ids whose hover the whole frame shows: the Ready rows, the back label,
// the settings page's slots.
bool repaints_on_hover(const QorvatApp& app, host::HitId h) {
  const HitBlocks& b = app.blocks;
  return block_index(b.contact_row_hit_base, kContactRows, h) || block_index(b.panel_back_hit, 1, h) ||
         block_index(b.settings_page_hit_base, kSettingsSlots, h);
}

// A drag that started on a text field: the single-line box slides its text, the
// compose box extends a selection from the caret.
bool drag_text(QorvatApp& app, float x, float y) {
  if (!app.dragging_widget || app.pressed_hit == host::kNoHit || app.click_count >= 2) return false;
  if (app.compose_box && app.compose_box->hit_id() == app.pressed_hit) {
    MultiTextBox& box = *app.compose_box;
    if (!box.has_selection()) box.anchor = box.caret;
    box.caret = box.index_at_point(x, y);
    box.text_stale = true;
    return true;
  }
  if (TextBox* box = text_box_with_id(app, app.pressed_hit)) {
    box->scroll = x - app.press_x + app.press_scroll;
    box->text_stale = true;
    return true;
  }
  return false;
}

bool is_word_char(char32_t c) { return c == U'_' || std::iswalnum(static_cast<wint_t>(c)) != 0; }
bool is_space_char(char32_t c) {
  return c == U'\t' || c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == U' ' || c == 0x85 ||
         std::iswspace(static_cast<wint_t>(c)) != 0;
}
int char_class(char32_t c) { return is_word_char(c) ? 0 : is_space_char(c) ? 1 : 2; }

template <class Box>
void select_all(Box& box) {
  box.anchor = 0;
  box.caret = box.chars.size();
}

template <class Box>
void select_word(Box& box, std::size_t i) {
  const auto [start, end] = word_around(box.chars, i);
  box.anchor = start;
  box.caret = end;
}

host::HostRequest press(QorvatApp& app, host::HostCtx& ctx) {
  app.pointer_held = true;
  app.header_status.reset();
  fling_on_press(app);
  if (!ctx.maximised) {
    const host::ResizeZone edge = host::resize_edge_at(ctx.viewport, ctx.pointer_x, ctx.pointer_y);
    if (edge != host::ResizeZone::none) return host::resize_request(edge);
  }
  const host::HitId h = hit_under(app, ctx.pointer_x, ctx.pointer_y);
  if (app.screen.is(ScreenTag::launch) && launch_press(app, h) == LaunchPress::taken) {
    ask_redraw(ctx);
    return kTaken;
  }
  if (h != host::kNoHit) {
    // A window control is pressed in place; its click comes with the release.
    if (app.chrome && app.chrome->is_chrome_button(h)) {
      for (vimra::widgets::ChromeButton& b : app.chrome->buttons) b.pressed = b.hit_id == h;
      ask_redraw(ctx);
      return kNotTaken;
    }
    ask_redraw(ctx);
    if (press_widget(app, h, ctx.pointer_x, ctx.pointer_y)) return kTaken;
    if (app.zoom_slider && app.zoom_slider->hit_id() == h) return kTaken;
    return host::request::kBeginMove;
  }
  if (open_log_record_at(app, ctx.viewport, ctx.pointer_x, ctx.pointer_y)) {
    ask_redraw(ctx);
    return kTaken;
  }
  if (app.set_focus(std::nullopt)) ask_redraw(ctx);
  return host::request::kBeginMove;
}

host::HostRequest release(QorvatApp& app, host::HostCtx& ctx) {
  app.pointer_held = false;
  fling_on_release(app);
  if (app.chrome) {
    for (vimra::widgets::ChromeButton& b : app.chrome->buttons) b.pressed = false;
  }
  if (app.dragging_widget) {
    if (!app.compose_box || app.compose_box->hit_id() != app.pressed_hit) app.compose_drag_scroll = 0;
    // The click count stays: the next press within the window goes on counting.
    app.dragging_widget = false;
    app.pressed_hit = host::kNoHit;
    ask_redraw(ctx);
  }
  poll_button_counters(app, CounterOrder::pointer, ctx);
  return kTaken;
}

}  // namespace

std::pair<std::size_t, std::size_t> word_around(std::span<const char32_t> chars, std::size_t i) {
  if (chars.empty()) return {0, 0};
  i = std::min(i, chars.size() - 1);
  const int kind = char_class(chars[i]);
  const auto same = [&](std::size_t k) { return chars[k] != U'\n' && char_class(chars[k]) == kind; };
  if (chars[i] == U'\n') return {i, i + 1};
  std::size_t start = i, end = i + 1;
  while (start > 0 && same(start - 1)) --start;
  while (end < chars.size() && same(end)) ++end;
  return {start, end};
}

bool press_widget(QorvatApp& app, host::HitId hit, float x, float y) {
  MultiTextBox* compose = app.compose_box && app.compose_box->hit_id() == hit ? &*app.compose_box : nullptr;
  TextBox* box = compose == nullptr ? text_box_with_id(app, hit) : nullptr;
  if ((compose == nullptr || !compose->enabled) && (box == nullptr || !box->enabled)) {
    app.pressed_hit = host::kNoHit;
    return false;
  }
  const base::Clock::Monotonic now = app.clock().monotonic_now();
  const bool again = hit == app.last_click_hit && app.last_click_at && now - *app.last_click_at <= kMultiClickWindow;
  app.click_count = again ? static_cast<std::uint8_t>(std::min(app.click_count + 1, 3)) : 1;
  app.last_click_hit = hit;
  app.last_click_at = now;
  app.pressed_hit = hit;
  app.dragging_widget = true;
  app.set_focus(hit);
  if (compose != nullptr) {
    if (app.click_count == 3) {
      select_all(*compose);
    } else if (app.click_count == 2) {
      select_word(*compose, compose->index_at_point(x, y));
    } else {
      compose->on_click(x, y, 0);
      compose->anchor.reset();
    }
    compose->text_stale = true;
    return true;
  }
  app.press_x = x;
  app.press_y = y;
  app.press_scroll = box->scroll;
  if (app.click_count == 3) {
    select_all(*box);
  } else {
    box->on_click(x, y, 0);
    if (app.click_count == 2) select_word(*box, box->caret);
  }
  box->text_stale = true;
  return true;
}

host::HostRequest on_pointer_moved(QorvatApp& app, float x, float y, host::HostCtx& ctx) {
  const host::HitId h = hit_under(app, x, y);
  bool changed = hover_chrome(app, h);
  changed |= drag_text(app, x, y);
  if (h == app.hovered_hit) {
    if (own_avatar_changed(app, h)) {
      app.needs_redraw = true;
      changed = true;
    }
    if (!changed) return kNotTaken;
    ask_redraw(ctx);
    return kNotTaken;
  }
  if (!app.pointer_held && (repaints_on_hover(app, app.hovered_hit) || repaints_on_hover(app, h))) app.needs_redraw = true;
  app.hovered_hit = h;
  app.pointer_over_text = hover_pass(app, h);
  if (own_avatar_changed(app, h)) app.needs_redraw = true;
  ask_redraw(ctx);
  return kNotTaken;
}

host::HostRequest on_pointer_left(QorvatApp& app, host::HostCtx& ctx) {
  app.pointer_held = false;
  bool changed = hover_chrome(app, host::kNoHit);
  const auto clear = [&](auto& w) {
    if (!w || !w->hovered) return;
    if constexpr (std::is_same_v<std::decay_t<decltype(*w)>, vimra::widgets::Button>) {
      if (!w->enabled) return;
    }
    w->set_hovered(false);
    changed = true;
  };
  clear(app.pair_words_box);
  clear(app.attest_button);
  clear(app.search_box);
  clear(app.add_button);
  clear(app.compose_box);
  clear(app.blank_button_1);
  clear(app.link_button);
  clear(app.dove_button);
  for (auto* b : call_panel_buttons(app)) clear(*b);
  if (changed) ask_redraw(ctx);
  return kNotTaken;
}

host::HostRequest on_mouse_button(QorvatApp& app, const host::chrome_event::MouseButton& button, host::HostCtx& ctx) {
  if (button.button != 0) return kNotTaken;
  return button.released ? release(app, ctx) : press(app, ctx);
}

}  // namespace qorvat::ui
