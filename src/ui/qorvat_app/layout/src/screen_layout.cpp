/*
 * Computes the window's layout by plain arithmetic, without any state. split_layout_metrics comes
 * first, and inset_box_metrics then places a list from the unit and right column it returned. Both
 * build their rectangles through LayoutRect::of, which keeps the harmonic size in step with the
 * sides.
 */
#include "qorvat/ui/qorvat_app/layout/screen_layout.hpp"

#include <algorithm>
#include <cmath>

namespace qorvat::ui::layout {

LayoutRect LayoutRect::of(float x, float y, float width, float height) noexcept {
  const float sum = width + height;
  return {x, y, width, height, sum == 0.0f ? 0.0f : 2.0f * width * height / sum};
}

ScreenLayout split_layout_metrics(const vimra::host::Viewport& viewport) noexcept {
  const auto w = static_cast<float>(viewport.width);
  const auto h = static_cast<float>(viewport.height);
  // A height of 0 gives top -1 and height 1; 600 gives top 0 and height 600.
  const float top = std::min(h - 1.0f, 0.0f);
  const float height = h - top;

  const float size = height + w == 0.0f ? 0.0f : 2.0f * w * height / (height + w) * 0.03125f;
  const float zoom = std::isnan(viewport.zoom) ? 0.2f : std::max(viewport.zoom, 0.2f);
  const float u = zoom * size;
  // The harmonic mean of u and a thirteenth of the height.
  const float thirteenth = height / 13.0f;
  const float mean_sum = thirteenth + u;
  // For 1000 × 600 at zoom 1, u is 750 / 32 = 23.44 and the thirteenth 46.15, so the unit is 31.09
  // and the band 2.1 × 31.09 = 65.29, below its limits of 130 and 90.
  const float unit = mean_sum > 0.0f ? 2.0f * u * thirteenth / mean_sum : 0.0f;
  const float band_height = std::min({2.1f * unit, 0.13f * w, 0.15f * height});

  ScreenLayout layout;
  layout.unit = unit;
  layout.portrait = height > w;
  layout.band = layout.portrait ? LayoutRect::of(0.12f * w, top, 0.88f * w, band_height)
                                : LayoutRect::of(0.0f, top, w, band_height);
  const float columns_y = top + band_height;
  const float columns_height = height - band_height;
  const float third = w / 3.0f;
  layout.left = LayoutRect::of(0.0f, columns_y, third, columns_height);
  layout.right = LayoutRect::of(third, columns_y, w - third, columns_height);
  return layout;
}

LayoutRect inset_box_metrics(const ScreenLayout& layout, std::int64_t rows, float scroll) noexcept {
  const LayoutRect& r = layout.right;
  const float row_height = 1.25f * layout.unit;
  const float content_height = static_cast<float>(rows) * row_height;
  const float inset = 0.06f * r.width;
  const float x = r.x + inset;
  const float y = r.y + 0.03f * r.height - scroll;
  const float column_end = r.x + r.width;
  const float inset_end = (r.width - inset - inset) + x;
  const float end = std::isnan(inset_end) ? column_end : std::min(column_end, inset_end);
  float width = end - x;
  // Every comparison with NaN is false, so the negated test catches it where width < 0 would not.
  if (!(width >= 0.0f)) width = 0.0f;  // negative or not a number
  return LayoutRect::of(x, y, width, content_height);
}

}  // namespace qorvat::ui::layout
