/*
 * Wraps label text into lines for a given width, builds the edge tables of window corners and
 * works out the range of a scroll pane. Wrapping relies on the text renderer to measure each word
 * in the same style the label uses, so colour and size have to be settled beforehand. The scroll
 * range is derived from the viewport's harmonic and zoom alone plus the pane's own leads and
 * length. The functions keep no state between calls.
 */
#include "vimra/host/chrome.hpp"

#include <algorithm>
#include <cmath>

#include "vimra/paint/numeric.hpp"
#include "vimra/text/renderer.hpp"

namespace vimra::host {
namespace {

text::TextStyle label_style(std::uint32_t colour, float size) {
  text::TextStyle s;
  s.family = "Open Sans";
  s.size = size;
  s.colour = colour;
  s.slant = 0.0f;
  s.stretch = 1.0f;
  s.weight = 400;
  return s;
}

std::size_t add_sat(std::size_t a, std::size_t b) noexcept {
  std::size_t out = 0;
  // Pins an overflowing sum to SIZE_MAX, so a huge content length cannot wrap round to an end
  // before its start.
  return __builtin_add_overflow(a, b, &out) ? SIZE_MAX : out;
}

}  // namespace

// Fills lines greedily, one paragraph per newline. Empty text still yields one empty line, and a
// word wider than max_width stands unbroken on its own line.
void layout_chrome_label(std::vector<std::string>& lines, std::uint32_t colour,
                         std::string_view text, float max_width, text::TextRenderer& renderer,
                         float size) {
  lines.clear();
  const text::TextStyle style = label_style(colour, size);
  const float space = renderer.measure(" ", style);
  std::size_t at = 0;
  while (true) {
    const std::size_t feed = text.find('\n', at);
    const std::string_view paragraph = text.substr(at, feed == std::string_view::npos ? feed : feed - at);
    std::string line;
    float line_width = 0;
    bool started = false;
    std::size_t word_at = 0;
    while (true) {
      const std::size_t gap = paragraph.find(' ', word_at);
      const std::string_view word =
          paragraph.substr(word_at, gap == std::string_view::npos ? gap : gap - word_at);
      const float w = renderer.measure(word, style);
      if (!started) {
        line.assign(word);
        line_width = w;
        // With max_width 10, a space of 1 and words of 4, 5 and 3, the first two share a line (4 +
        // 1 + 5 = 10) and the third starts a new one. Doubled spaces produce empty words, which
        // keeps the extra space.
        started = true;
      } else if (line_width + space + w <= max_width) {
        line.push_back(' ');
        line.append(word);
        line_width += space + w;
      } else {
        lines.push_back(std::move(line));
        line.assign(word);
        line_width = w;
      }
      if (gap == std::string_view::npos) break;
      word_at = gap + 1;
    }
    lines.push_back(std::move(line));
    if (feed == std::string_view::npos) break;
    at = feed + 1;
  }
}

std::vector<std::string> layout_chrome_label(std::uint32_t colour, std::string_view text,
                                             float max_width, text::TextRenderer& renderer,
                                             float size) {
  std::vector<std::string> lines;
  layout_chrome_label(lines, colour, text, max_width, renderer, size);
  return lines;
}

bool is_window_corner_exponent(std::int32_t exponent) noexcept {
  return (exponent >= 3 && exponent <= 6) || exponent == 24;
}

std::optional<WindowCornerProfiles> window_corner_profiles(float radius, std::int32_t exponent) {
  // Other exponents give no profiles, so callers must handle an empty result.
  if (!is_window_corner_exponent(exponent)) return std::nullopt;
  WindowCornerProfiles p;
  p.exponent = exponent;
  p.radius = paint::squircle_edge_table_from_one(radius, exponent);
  p.double_radius = paint::squircle_edge_table_from_one(2.0f * radius, exponent);
  return p;
}

std::optional<ScrollRange> scroll_range(const ScrollPane& pane, const Viewport& viewport) noexcept {
  if (!pane.offset && !pane.active) return std::nullopt;
  // Any real viewport gives a unit far below this cap, which keeps 9u in range.
  const std::size_t u = std::min<std::size_t>(
      paint::trunc_size(std::ceil(viewport.harmonic * viewport.zoom * 0.03125f)), std::size_t{1} << 40);
  // For harmonic 1024 and zoom 1, u is 32, step is 36 and base is (128 + 72 + 32) / 3 = 77.
  const std::size_t step = (9 * u) / 8;
  const std::size_t base = (4 * u + 2 * step + 2 * (u / 2)) / 3;
  auto below = [step](float lead) -> std::size_t {
    // A lead below 1 counts as absent and leaves base to decide. A lead of 100 gives 136 with the
    // step above, which then beats 77.
    return lead >= 1.0f ? add_sat(paint::trunc_size(lead), step) : 0;
  };
  const std::size_t start = std::max({base, below(pane.leading_a), below(pane.leading_b)});
  return ScrollRange{start, add_sat(start, paint::trunc_size(pane.content_length)), step};
}

}  // namespace vimra::host
