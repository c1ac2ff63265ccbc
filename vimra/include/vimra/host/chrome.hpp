#pragma once
// Small routines the window chrome is drawn with: the line layout of its
// labels, the window-corner profiles and the scroll range of a scrolling pane.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vimra/host/viewport.hpp"
#include "vimra/paint/squircle.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace vimra::host {

// Splits `text` into lines no wider than `max_width`, measured in "Open Sans"
// weight 400 at `size`: every line feed starts a line (an empty paragraph is an
// empty line), words split at each space (two spaces make an empty word) and
// join a line while its measured width plus a space and the word fits. A word
// wider than the maximum stays whole on its own line. `lines` is cleared first.
void layout_chrome_label(std::vector<std::string>& lines, std::uint32_t colour,
                         std::string_view text, float max_width, text::TextRenderer& renderer,
                         float size);
std::vector<std::string> layout_chrome_label(std::uint32_t colour, std::string_view text,
                                             float max_width, text::TextRenderer& renderer,
                                             float size);

// The window's corners: the profile of radius r and the one of radius 2r, each
// straight count and edge table last step first.
struct WindowCornerProfiles {
  std::int32_t exponent = 0;
  paint::SquircleFromOne radius;
  paint::SquircleFromOne double_radius;
};

// The exponents window corners use: 6, 5, 4, 3, or 24.
bool is_window_corner_exponent(std::int32_t exponent) noexcept;

// Both profiles for `radius`; none for an exponent that window corners do not use.
std::optional<WindowCornerProfiles> window_corner_profiles(float radius, std::int32_t exponent);

// A scrolling pane as the chrome sees it.
struct ScrollPane {
  std::optional<float> offset;  // the pane's own scroll offset, when it has one
  bool active = false;
  float leading_a = 0;  // two leading offsets the range starts below
  float leading_b = 0;
  float content_length = 0;
};

struct ScrollRange {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t step = 0;
  friend bool operator==(const ScrollRange&, const ScrollRange&) = default;
};

// None when the pane has no offset and is not active. Otherwise, with
// u = ceil(harmonic × zoom / 32): step = 9u / 8, start = the largest of
// (4u + 2 step + 2 (u / 2)) / 3 and each leading offset (truncated) plus the
// step when it is at least 1; end = start + trunc(content length).
std::optional<ScrollRange> scroll_range(const ScrollPane& pane, const Viewport& viewport) noexcept;

}  // namespace vimra::host
