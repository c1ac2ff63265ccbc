// The application's damage report: the whole window, the rectangle its
// widgets changed, or a scroll blit of the list it painted with the band the
// move uncovers.

#include <chrono>
#include <cstdlib>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"

namespace qorvat::ui {
namespace {

using vimra::paint::PixelRect;

// How long a released key still counts as held.
constexpr auto kChordGrace = std::chrono::milliseconds(40);

// A key counts as held if it was never released, was pressed after its last release, or was
// released under kChordGrace ago: 30 ms still counts, 40 ms does not. A release stamped later than
// now counts as held too.
bool key_held(const std::optional<base::Clock::Monotonic>& press, const std::optional<base::Clock::Monotonic>& release,
              base::Clock::Monotonic now) {
  if (!press) return false;
  return !release || *press > *release || *release > now || now - *release < kChordGrace;
}

// A float size truncated to pixels; negative and NaN give 0.
std::size_t truncated(float v) noexcept {
  if (!(v > 0.0f)) return 0;
  // The float literal rounds up to 2^32, so any value below it fits the cast.
  return v >= 4294967295.0f ? 4294967295u : static_cast<std::size_t>(v);
}

// Widens the caller's rectangle in place by what each visited widget reports; an empty acc_ stays
// empty if none does.
class CollectDamage final : public vimra::host::WidgetVisitor {
 public:
  CollectDamage(std::optional<PixelRect>& acc, std::uint64_t w, std::uint64_t h) : acc_(acc), w_(w), h_(h) {}
  void visit(vimra::host::Widget& widget) override {
    if (const std::optional<PixelRect> r = widget.damage_rect(w_, h_)) acc_ = vimra::paint::unite(acc_, *r);
  }

 private:
  std::optional<PixelRect>& acc_;
  std::uint64_t w_, h_;
};

bool chrome_dirty(const QorvatApp& app) {
  if (!app.chrome) return false;
  const auto& planes = app.chrome->planes;
  return (planes.size() > app.app_plane_a && planes[app.app_plane_a].dirty) ||
         (planes.size() > app.app_plane_b && planes[app.app_plane_b].dirty);
}

// The list the current screen scrolls, if it scrolls one.
std::uint8_t screen_list(const Screen& s) {
  if (s.is(ScreenTag::conversation)) return kConversationList;
  if (s.is(ScreenTag::ready)) return kReadyList;
  return 0;
}

// The scroll request and the start of the frame rectangle for a scroll by dy,
// when the frame can be a blit.
std::optional<PixelRect> scroll_blit(QorvatApp& app, std::uint32_t w, std::uint32_t h, bool chord, bool dirty) {
  const std::int32_t dy = app.pending_scroll;
  const std::uint8_t list = screen_list(app.screen);
  // A blit reuses the pixels of the last frame, so anything that calls for a fresh paint rules it
  // out.
  if (list == 0 || chord || app.needs_redraw || dirty) return std::nullopt;
  if (app.button_strip || app.conversation_overlay || (app.call && !app.call_answered)) return std::nullopt;
  // The region must come from the list now on screen, not from one painted before a screen change.
  if (!app.scroll_region || app.scroll_region->list != list) return std::nullopt;
  const PixelRect& g = app.scroll_region->region;
  const std::uint64_t d = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(dy)));
  // A move as tall as the region or taller leaves no row to reuse.
  if (g.height() <= d || g.max_y > h || g.max_x > w) return std::nullopt;

  // The band is the strip the move uncovers. For a region from y 100 to 500, a dy of 30 gives 100
  // to 130 and a dy of -30 gives 470 to 500.
  const PixelRect band = dy > 0 ? PixelRect{g.min_x, g.min_y, g.max_x, g.min_y + d}
                                : PixelRect{g.min_x, g.max_y - d, g.max_x, g.max_y};
  PixelRect acc = band;
  const auto moved = [&](std::size_t e) {
    const std::int64_t v = static_cast<std::int64_t>(std::min<std::size_t>(e, INT64_MAX / 2)) + dy;
    return static_cast<std::size_t>(std::clamp<std::int64_t>(v, 0, h));
  };
  // The blit carries along whatever was painted in these rectangles, so both the old place and the
  // shifted copy need painting. A copy clamped down to no height is dropped.
  for (const PixelRect& r : app.scroll_region->repaint) {
    acc = vimra::paint::unite(acc, r);
    const PixelRect copy{r.min_x, moved(r.min_y), r.max_x, moved(r.max_y)};
    if (copy.max_y > copy.min_y) acc = vimra::paint::unite(acc, copy);
  }
  acc.min_x = std::min<std::size_t>(acc.min_x, w);
  acc.max_x = std::min<std::size_t>(acc.max_x, w);
  acc.min_y = std::min<std::size_t>(acc.min_y, h);
  acc.max_y = std::min<std::size_t>(acc.max_y, h);
  // Set last, so a scroll that was turned down above leaves no request behind.
  app.scroll_request = vimra::host::ScrollRequest{g, dy, band};
  return acc;
}

}  // namespace

bool chord_held(const ChordKeys& k, base::Clock::Monotonic now) noexcept {
  return key_held(k.open_press, k.open_release, now) && key_held(k.close_press, k.close_release, now);
}

// A pending scroll is settled first: either as a blit, or as the whole window. Without one, a held
// chord or needs_redraw asks for the whole window, and a dirty plane for the chrome's size. Widget
// damage is then added, and with no damage at all the result is an empty rectangle.
PixelRect QorvatApp::frame_damage(std::uint32_t w, std::uint32_t h) {
  scroll_request.reset();
  const bool chord = chord_held_at_render || chord_held(chord_keys, clock().monotonic_now());
  const bool dirty = chrome_dirty(*this);
  const PixelRect whole{0, 0, w, h};
  std::optional<PixelRect> acc;
  if (pending_scroll != 0) {
    acc = scroll_blit(*this, w, h, chord, dirty);
    if (!acc) return whole;
  } else if (chord || needs_redraw) {
    return whole;
  } else if (dirty) {
    // dirty can be true only when chrome is set, so the access needs no test of its own.
    acc = PixelRect{0, 0, truncated(chrome->width), truncated(chrome->height)};
  }
  CollectDamage collect(acc, w, h);
  visit_screen_widgets(*this, collect);
  return acc.value_or(PixelRect{});
}

}  // namespace qorvat::ui
