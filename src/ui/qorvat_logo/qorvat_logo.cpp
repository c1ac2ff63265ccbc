/*
 * Paints the wordmark as black letters over white streaks and a white halo, beneath whatever the
 * canvas already holds. Three buffers of one byte per pixel are stamped first, the glow spreads
 * widen two of them, and a last pass lays them into the canvas. Colour channels hold ink, not
 * light: white is alpha with zero colour, black is alpha with nearly equal colour. Each layer
 * fills only the alpha left by those before it, so the order of painting decides what shows on
 * top.
 */
#include "qorvat/ui/qorvat_logo/qorvat_logo.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

using vimra::paint::PixelRect;

// The first index at or after `i` whose byte is not zero, or the end.
std::size_t next_lit(std::span<const std::uint8_t> bytes, std::size_t i) {
  const std::size_t n = bytes.size();
  // Zeros are skipped eight at a time. memcpy reads the word at any alignment, and byte order is
  // irrelevant because only zero is tested; the byte loop then finds the exact index.
  while (i + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if (word != 0) break;
    i += 8;
  }
  while (i < n && bytes[i] == 0) ++i;
  return i;
}

// The last index before `i` whose byte is not zero, or the length when none.
std::size_t previous_lit(std::span<const std::uint8_t> bytes, std::size_t i) {
  while (i >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i - 8, 8);
    if (word != 0) break;
    i -= 8;
  }
  while (i > 0 && bytes[i - 1] == 0) --i;
  // The length stands for "none", so the caller's `i >= len` check ends its pass.
  return i == 0 ? bytes.size() : i - 1;
}

// Forward, then backward: c = max(v, mix(c, v)), storing c. A carried 0 over
// a 0 byte changes nothing (mix(0, 0) is 0), so runs of zeros are skipped.
template <class Mix>
void spread_both_ways(std::span<std::uint8_t> bytes, Mix mix) {
  // Needs at least one byte; glow_spread_horizontal returns below two.
  const std::size_t len = bytes.size();
  std::uint32_t c = bytes[0];
  for (std::size_t i = 1; i < len; ++i) {
    if (c == 0) {
      i = next_lit(bytes, i);
      if (i >= len) break;
    }
    const std::uint32_t v = bytes[i];
    c = std::max(v, mix(c, v));
    bytes[i] = static_cast<std::uint8_t>(c);
  }
  // The second pass works on the first one's results, and max keeps it from dimming them: with
  // weights 3 and 4, a carried 45 meeting 60 gives (135 + 60) / 4 = 48, so 60 stays.
  c = bytes[len - 1];
  for (std::size_t i = len - 1; i-- > 0;) {
    if (c == 0) {
      // previous_lit looks strictly before its argument, and index `i` itself is still to be
      // handled, hence `i + 1`.
      i = previous_lit(bytes, i + 1);
      if (i >= len) break;
    }
    const std::uint32_t v = bytes[i];
    c = std::max(v, mix(c, v));
    bytes[i] = static_cast<std::uint8_t>(c);
  }
}

// Adds `cover` of white (alpha only) or of black (alpha and colour) under the
// pixel; an opaque pixel is left alone.
inline void add_under(std::uint32_t& p, std::uint32_t cover, bool black) {
  const std::uint32_t alpha = p >> 24;
  if (alpha >= 0xFF || cover == 0) return;
  // Scaling by 256 keeps alpha + a within a byte for covers up to 255: alpha 128 with cover 255
  // gives a = 127, which sums to exactly 255.
  const std::uint32_t a = (256 - alpha) * cover / 256;
  std::uint32_t out = (alpha + a) << 24;
  const std::uint32_t ink = black ? 255 * a / 256 : 0;
  for (int shift : {16, 8, 0}) out |= std::min<std::uint32_t>(((p >> shift) & 0xFFu) + ink, 255) << shift;
  p = out;
}

}  // namespace

// Each row takes half of its already updated neighbour, so light travels on and fades by
// truncation: 255, 127, 63, 31 and so on to 0. Columns do not affect each other.
void glow_spread_vertical(std::span<std::uint8_t> bytes, std::size_t width, std::size_t height) {
  if (height < 2 || width == 0 || bytes.size() < width * height) return;
  for (std::size_t r = 1; r < height; ++r) {
    const std::uint8_t* above = bytes.data() + (r - 1) * width;
    std::uint8_t* row = bytes.data() + r * width;
    for (std::size_t x = 0; x < width; ++x) {
      const unsigned v = row[x];
      row[x] = static_cast<std::uint8_t>(std::max(v, (above[x] + v) / 2));
    }
  }
  for (std::size_t r = height - 1; r-- > 0;) {
    const std::uint8_t* below = bytes.data() + (r + 1) * width;
    std::uint8_t* row = bytes.data() + r * width;
    for (std::size_t x = 0; x < width; ++x) {
      const unsigned v = row[x];
      row[x] = static_cast<std::uint8_t>(std::max(v, (below[x] + v) / 2));
    }
  }
}

// Treats the span as one line, so a glow runs past a row's end into the next row. `k + 1` must not
// exceed `n`, or the mix could outgrow a byte. For a power of two the shift equals the division.
void glow_spread_horizontal(std::span<std::uint8_t> bytes, std::uint32_t k, std::uint32_t n) {
  if (bytes.size() < 2 || n == 0) return;
  if (std::has_single_bit(n)) {
    const int shift = std::countr_zero(n);
    spread_both_ways(bytes, [k, shift](std::uint32_t c, std::uint32_t v) { return (k * c + v) >> shift; });
  } else {
    spread_both_ways(bytes, [k, n](std::uint32_t c, std::uint32_t v) { return (k * c + v) / n; });
  }
}

void draw_logo(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, const LogoBox& box) {
  const std::int64_t h = box.height;
  if (h < 2 || canvas.empty()) return;
  // The buffers are about one and a half times the box height, leaving room for the halo above and
  // below. A height of 60 gives 90 rows starting 15 above the box, with `cy` at 45.
  const std::int64_t rows = 2 * (3 * h / 4);
  const std::int64_t first_row = box.top + h / 2 - 3 * h / 4;
  const std::size_t width = canvas.width();
  const float w = static_cast<float>(box.x1 - box.x0), fh = static_cast<float>(h);
  // The harmonic mean of a sixth of the width and the height: 200 by 60 gives about 42.9. A zero
  // width gives 0 and returns below.
  const float size = 2.0f * (w / 6.0f) * fh / (w / 6.0f + fh);
  if (!(size > 0.0f)) return;
  const float cx = static_cast<float>(box.x0 + box.x1) / 2.0f;
  const float cy = fh / 2.0f - static_cast<float>(h / 2 - 3 * h / 4);
  const auto buffer_rows = static_cast<std::uint32_t>(rows);
  const auto buffer_width = static_cast<std::uint32_t>(width);
  const std::size_t n = width * static_cast<std::size_t>(rows);

  // Buffers are as wide as the canvas, so x is the same in both and only y needs `first_row`
  // subtracted.
  std::vector<std::uint8_t> halo(n), letters(n), streaks(n);
  vimra::text::draw_logo_wordmark(renderer, halo, buffer_width, buffer_rows, {0xC0}, cx, cy, size);
  glow_spread_horizontal(halo, 3, 4);
  glow_spread_vertical(halo, width, static_cast<std::size_t>(rows));
  vimra::text::draw_logo_wordmark(renderer, letters, buffer_width, buffer_rows, {0xFF}, cx, cy, size);
  // Stamping nothing one pixel right and one down leaves the upper-left rims.
  vimra::text::draw_logo_wordmark(renderer, streaks, buffer_width, buffer_rows, {0x80}, cx, cy, size);
  vimra::text::draw_logo_wordmark(renderer, streaks, buffer_width, buffer_rows, {0x00}, cx + 1.0f, cy, size);
  vimra::text::draw_logo_wordmark(renderer, streaks, buffer_width, buffer_rows, {0x00}, cx, cy + 1.0f, size);
  glow_spread_horizontal(streaks, 15, 16);

  // Starting no earlier than `first_row` and 0 keeps both the buffer offset and the canvas row
  // from going negative.
  const std::int64_t y_lo = std::max({first_row, box.clip_top, std::int64_t{0}});
  const std::int64_t y_hi = std::min({first_row + rows, box.clip_bottom, static_cast<std::int64_t>(canvas.height())});
  PixelRect touched{width, 0, 0, 0};
  for (std::int64_t y = y_lo; y < y_hi; ++y) {
    const std::size_t offset = static_cast<std::size_t>(y - first_row) * width;
    std::uint32_t* row = canvas.row(static_cast<std::size_t>(y)).data();
    bool any = false;
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint8_t l = letters[offset + x], s = streaks[offset + x], g = halo[offset + x];
      if ((l | s | g) == 0 || (row[x] >> 24) >= 0xFF) continue;
      // Letters go first and so end up on top; where they are solid, alpha is already 255 and the
      // two glow calls return at once.
      add_under(row[x], l, true);
      add_under(row[x], s, false);
      add_under(row[x], g, false);
      touched.min_x = std::min(touched.min_x, x);
      touched.max_x = std::max(touched.max_x, x + 1);
      any = true;
    }
    if (any) {
      // The maxima are exclusive, so `max_y` is at least 1 after a touched row and 0 means this is
      // the first.
      if (touched.max_y == 0) touched.min_y = static_cast<std::size_t>(y);
      touched.max_y = static_cast<std::size_t>(y) + 1;
    }
  }
  if (touched.max_y > touched.min_y && touched.max_x > touched.min_x) canvas.grow_damage(touched);
}

}  // namespace qorvat::ui
