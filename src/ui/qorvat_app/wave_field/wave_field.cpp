/*
 * Paints a glowing field beneath what a canvas already shows, looking its colours up in two strips
 * through one position map per strip. The entry point checks that the geometry matches the current
 * box, packs both strips once, clips the box to the canvas and hands rows out in bands. Each row
 * blends neighbouring strip entries, adds the two strips and encodes the sum through a shared byte
 * table. Pixels that are already opaque are left alone.
 */
#include "qorvat/ui/qorvat_app/wave_field/wave_field.hpp"

#include <algorithm>
#include <array>

#include "qorvat/ui/qorvat_app/render/colours/chroma.hpp"
#include "ui/qorvat_app/wave_field/field_under.hpp"
#include "vimra/paint/colour.hpp"
#include "vimra/par/row_bands.hpp"

namespace qorvat::ui {
namespace {

// The last entry a position may name: its interpolation reads the next one.
constexpr std::uint32_t kLastIndex = kStripLength - 2;

// Spans need one entry per row and each map one per cell, because the row loop indexes them
// unchecked.
bool geometry_fits(const WaveFieldGeometry& g) {
  const std::size_t cells = g.box.width * g.box.height;
  return g.box.height > 0 && g.box.width > 0 && g.spans.size() >= g.box.height && g.map_a.size() >= cells &&
         g.map_b.size() >= cells;
}

// The 8-bit encoding table in bytes: four lookups a pixel stay in L1.
const std::array<std::uint8_t, 4096>& byte_table() {
  static const std::array<std::uint8_t, 4096> table = [] {
    std::array<std::uint8_t, 4096> t{};
    const auto& wide = encoding_table();
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(wide[i]);
    return t;
  }();
  return table;
}

// A strip entry with its channels (kept to 0..4095) 21 bits apart, so that
// one multiply by an 8-bit weight scales all three (each product stays below
// 2^21).
std::uint64_t packed(const StripRgb& e) {
  const auto c = [](std::uint16_t v) { return std::uint64_t{std::min<std::uint16_t>(v, 4095)}; };
  return c(e.r) | c(e.g) << 21 | c(e.b) << 42;
}

// One field row: columns [x0, x1) of `row`, positions from `pa` and `pb`
// (indexed by the column minus `left`). Per channel each strip gives
// (v0·(256 − f) + v1·f) >> 8.
void paint_field_row(std::uint32_t* __restrict row, const std::uint16_t* __restrict pa,
                     const std::uint16_t* __restrict pb, std::size_t left, std::size_t x0, std::size_t x1,
                     const std::uint64_t* __restrict a, const std::uint64_t* __restrict b,
                     const std::uint8_t* __restrict t, std::uint32_t cap) {
  constexpr std::uint64_t kLane = 0xFFF;
  for (std::size_t x = x0; x < x1; ++x) {
    const std::uint32_t old = row[x];
    if (vimra::paint::is_opaque(old)) continue;
    const std::uint32_t qa = pa[x - left], qb = pb[x - left];
    // Positions are 8.8 fixed point: 0x0380 reads entries 3 and 4 with weight 128 each. The clamp
    // keeps the `+ 1` read inside the strip.
    const std::uint32_t ia = std::min<std::uint32_t>(qa >> 8, kLastIndex), ib = std::min<std::uint32_t>(qb >> 8, kLastIndex);
    const std::uint64_t fa = qa & 0xFFu, fb = qb & 0xFFu;
    // The two weights add up to 256, so a lane peaks at 4095 · 256 = 1,048,320 and never carries
    // into its neighbour.
    const std::uint64_t sa = a[ia] * (256 - fa) + a[ia + 1] * fa;
    const std::uint64_t sb = b[ib] * (256 - fb) + b[ib + 1] * fb;
    const auto channel = [&](int shift) {
      // The mask drops the next lane's bits. Two lanes can add up to 8190, so `cap` must stay at
      // or below 4095 to index the table.
      return std::min(static_cast<std::uint32_t>(((sa >> shift) & kLane) + ((sb >> shift) & kLane)), cap);
    };
    // Each shift is the lane's offset plus 8 for the weight: 0 + 8, 21 + 8, 42 + 8.
    const std::uint32_t r = channel(8), g = channel(29), bl = channel(50);
    if ((r | g | bl) == 0) continue;
    const std::uint32_t alpha = t[std::max({r, g, bl})];
    const std::uint32_t add = alpha << 24 | (alpha - t[r]) << 16 | (alpha - t[g]) << 8 | (alpha - t[bl]);
    row[x] = field::under_premultiplied(old, add);
  }
}

}  // namespace

// Returns false, with nothing painted, when the geometry was built for another box or a size
// doesn't fit. A box wholly off the canvas still returns true.
bool paint_wave_field(const vimra::paint::Canvas& canvas, const WaveFieldGeometry& geometry, const FieldBox& current,
                      const StripPair& strips, std::uint32_t cap) {
  if (geometry.box != current || strips.first.size() != kStripLength || strips.second.size() != kStripLength ||
      !geometry_fits(geometry) || canvas.empty()) {
    return false;
  }
  const FieldBox& box = geometry.box;
  const std::size_t first_row = std::min(box.top, canvas.height());
  const std::size_t end_row = std::min(box.top + box.height, canvas.height());
  // Clipping spans to these columns also keeps `x - left` inside the map row.
  const std::size_t lo = std::min(box.left, canvas.width());
  const std::size_t hi = std::min(box.left + box.width, canvas.width());
  const std::uint8_t* table = byte_table().data();
  std::array<std::uint64_t, kStripLength> first{}, second{};
  for (std::size_t i = 0; i < kStripLength; ++i) {
    first[i] = packed(strips.first[i]);
    second[i] = packed(strips.second[i]);
  }
  const std::uint64_t* a = first.data();
  const std::uint64_t* b = second.data();
  const std::uint32_t top_cap = std::min<std::uint32_t>(cap, 4095);
  const std::pair<std::uint32_t, std::uint32_t>* spans = geometry.spans.data();
  const std::uint16_t* map_a = geometry.map_a.data();
  const std::uint16_t* map_b = geometry.map_b.data();
  const std::size_t top = box.top, left = box.left, stride = box.width;

  // The lambda copies pointers into the local arrays `first` and `second`, so all bands must
  // finish before this function returns.
  vimra::par::paint_row_bands(canvas.pixels(), canvas.width(), first_row, end_row,
                              [=](std::size_t y, std::span<std::uint32_t> row) {
    const std::size_t k = y - top;
    const std::size_t x0 = std::max<std::size_t>(spans[k].first, lo), x1 = std::min<std::size_t>(spans[k].second, hi);
    paint_field_row(row.data(), map_a + k * stride, map_b + k * stride, left, x0, x1, a, b, table, top_cap);
  });
  // Damage covers the whole clipped box, not just the spans.
  canvas.grow_damage({lo, first_row, hi, end_row});
  return true;
}

}  // namespace qorvat::ui
