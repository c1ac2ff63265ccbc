#pragma once
// Screen layout metrics: the window split into a top band and two columns (a
// left third, a right two thirds), the size unit that bar and row heights follow,
// and a scrolled list box inside the right column. Pure f32 functions in window
// pixels: no allocation, no failure.

#include <cstdint>

#include "vimra/host/viewport.hpp"

namespace qorvat::ui::layout {

struct LayoutRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  // 2 × width × height / (width + height), or 0 when width + height is 0.
  float harmonic = 0;

  // A rectangle with its harmonic size.
  static LayoutRect of(float x, float y, float width, float height) noexcept;
  friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

struct ScreenLayout {
  LayoutRect band;   // the top band
  LayoutRect left;   // the left column
  LayoutRect right;  // the right column
  float unit = 0;    // the band height and row heights follow it
  bool portrait = false;
  friend bool operator==(const ScreenLayout&, const ScreenLayout&) = default;
};

// Reads the viewport's width, height and zoom. A viewport less than a pixel high
// counts as one pixel high with the layout moved up by the difference; a zoom
// below 0.2 (or not a number) counts as 0.2. In portrait (taller than wide) the
// band leaves the left 12 % of the width free.
ScreenLayout split_layout_metrics(const vimra::host::Viewport& viewport) noexcept;

// The content rectangle of a list of `rows` rows (1.25 units each) in the right
// column, less 6 % of its width on either side and 3 % of its height on top,
// moved up by `scroll`. The width is never negative or not a number.
LayoutRect inset_box_metrics(const ScreenLayout& layout, std::int64_t rows, float scroll) noexcept;

}  // namespace qorvat::ui::layout
