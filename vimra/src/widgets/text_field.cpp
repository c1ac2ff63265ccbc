/*
 * Holds the steps that text boxes share: converting between UTF-8 and code points, building the
 * field's sprite with the mask that text is drawn through, and drawing the soft caret. The mask
 * comes from the finished sprite's alpha, so the shapes are filled first. The caret is drawn
 * straight on the canvas by darkening what is there, row by row, and its rect() bounds both the
 * drawing and the damage.
 */
#include "widgets/text_field.hpp"

#include <algorithm>
#include <cmath>

#include "text/utf8_text.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/paint/paint_stats.hpp"
#include "vimra/paint/squircle.hpp"

namespace vimra::widgets::field {

bool text_size_usable(float s) noexcept { return std::isfinite(s) && s > 0; }

// Surrogates and values above 0x10FFFF are not valid characters and cannot be encoded as UTF-8, so
// they become U+FFFD.
char32_t scalar(char32_t c) noexcept {
  return (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? char32_t{0xFFFD} : c;
}

std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const text::Utf8Char c = text::decode_utf8(text, i);
    out.push_back(c.c);
    i += c.length;
  }
  return out;
}

void append_char(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else {
    text::append_utf8(out, c);
  }
}

std::string encode(std::span<const char32_t> chars) {
  std::string out;
  // A lower bound, since each character takes at least one byte; other than ASCII text makes the
  // string grow further.
  out.reserve(chars.size());
  std::size_t i = 0;
  while (i < chars.size()) {
    // A run of ASCII goes in at once; a box's text is mostly such runs.
    std::size_t j = i;
    while (j < chars.size() && chars[j] < 0x80) ++j;
    if (j != i) {
      const std::size_t at = out.size();
      out.resize(at + (j - i));
      std::transform(chars.begin() + static_cast<std::ptrdiff_t>(i), chars.begin() + static_cast<std::ptrdiff_t>(j),
                     out.begin() + static_cast<std::ptrdiff_t>(at), [](char32_t c) { return static_cast<char>(c); });
      i = j;
    }
    if (i < chars.size()) text::append_utf8(out, chars[i++]);
  }
  return out;
}

void build_field(host::Sprite& sprite, std::optional<paint::AlphaMask>& mask, std::size_t w, std::size_t h,
                 std::int64_t rim, LeafRadii inner, LeafRadii outer, float reserve) {
  paint::count_sprite_render();
  sprite.reset(w, h);
  const std::int64_t iw = paint::to_i64_sat(w), ih = paint::to_i64_sat(h);
  if (iw - 2 * rim > 0 && ih - 2 * rim > 0) {
    paint::fill_squircle(sprite.pixels, w, h, rim, rim, iw - rim, ih - rim,
                         {inner.big, inner.small, inner.big, inner.small}, 3.0f,
                         paint::SquircleColour::solid(kFieldFace));
  }
  paint::fill_squircle(sprite.pixels, w, h, 0, 0, iw, ih, {outer.big, outer.small, outer.big, outer.small}, 3.0f,
                       paint::SquircleColour::backing_flipped());
  std::vector<std::uint8_t> bytes(sprite.pixels.size());
  std::transform(sprite.pixels.begin(), sprite.pixels.end(), bytes.begin(),
                 [](std::uint32_t p) { return static_cast<std::uint8_t>(p >> 24); });
  if (reserve > 0) {
    // Columns from here to the right edge get a zero mask, which keeps text out of the reserved
    // strip. With w = 200 and a reserve of 30, columns 170 to 199 are cleared; a reserve wider
    // than the field clears them all.
    const std::size_t from = std::min(paint::trunc_size(paint::max_f32(static_cast<float>(w) - reserve, 0.0f)), w);
    for (std::size_t y = 0; y < h; ++y) std::fill(bytes.begin() + y * w + from, bytes.begin() + (y + 1) * w, 0);
  }
  mask = std::move(paint::AlphaMask::make(std::move(bytes), w, h).value());
}

// The maximum edges are exclusive, hence the + 1: the stroke is 2 * kCaretReach + 1 columns wide.
// Negative edges become 0 before the unsigned cast, which would turn them into huge values.
paint::PixelRect SoftCaret::rect() const noexcept {
  const auto at = [](std::int64_t v) { return static_cast<std::size_t>(std::max<std::int64_t>(v, 0)); };
  return {at(column - kCaretReach), at(top), at(column + kCaretReach + 1), at(top + rows)};
}

bool operator==(const SoftCaret& a, const SoftCaret& b) noexcept {
  return a.column == b.column && a.top == b.top && a.rows == b.rows && a.phase == b.phase &&
         std::equal(std::begin(a.weights), std::end(a.weights), std::begin(b.weights)) && a.formula == b.formula;
}

namespace {

// The caret's strength on row r of n: heaviest at one end, by the blink phase.
std::int64_t row_intensity(const SoftCaret& caret, std::int64_t r) {
  const std::int64_t half = caret.rows / 2;
  // A caret one row high has no half: its one row is the middle.
  const float t = half == 0 ? 0.0f : static_cast<float>(r - half) / static_cast<float>(half);
  const float u = caret.phase ? -t : t;
  // The two formulas differ only in the order of the products, which can change the float rounding
  // and so the truncated result. With 21 rows, row 15 has t = 0.5 and gives 168, or 18 in the
  // other phase.
  const float v = caret.formula == CaretFormula::single_line ? (1 - t * t) * ((u + 1) * (u + 1)) * 100
                                                             : 100 * ((u + 1) * (u + 1)) * (1 - t * t);
  return std::max<std::int64_t>(paint::trunc_i64(v), 0);
}

}  // namespace

void draw_soft_caret(const paint::Canvas& canvas, const SoftCaret& caret, const std::optional<paint::PixelRect>& clip) {
  const paint::PixelRect area = paint::intersect(canvas.clip(clip), caret.rect());
  if (area.empty()) return;
  canvas.grow_damage(area);
  for (std::size_t y = area.min_y; y < area.max_y; ++y) {
    // The row is counted from the caret's own top, not the clipped area's, so a clip does not
    // shift the shading.
    const std::int64_t intensity = row_intensity(caret, static_cast<std::int64_t>(y) - caret.top);
    if (intensity == 0) continue;
    for (std::size_t x = area.min_x; x < area.max_x; ++x) {
      const std::int64_t q = static_cast<std::int64_t>(x) - caret.column;
      // Strength halves with each column away from the centre: 168 becomes 84, then 42.
      const std::int64_t v = intensity >> (q < 0 ? -q : q);
      if (v == 0) continue;
      std::uint32_t& pixel = canvas.at(x, y);
      std::uint32_t out = pixel & 0xFF000000u;
      for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        const std::int64_t c = (pixel >> shift) & 0xFF;
        // Lowers the channel in proportion to weight and strength: a weight of 191 at strength 168
        // takes 125 off, so 255 becomes 130. The alpha byte is kept as it was.
        const std::int64_t lowered = c - (static_cast<std::int64_t>(caret.weights[k]) * v) / 255;
        out |= static_cast<std::uint32_t>(std::max<std::int64_t>(lowered, 0)) << shift;
      }
      pixel = out;
    }
  }
}

void add_rect(std::optional<paint::PixelRect>& acc, const paint::PixelRect& r) noexcept {
  // An empty rectangle is skipped so that it cannot turn an accumulator with no damage into one
  // that holds a value.
  if (r.empty()) return;
  acc = paint::unite(acc, r);
}

}  // namespace vimra::widgets::field
