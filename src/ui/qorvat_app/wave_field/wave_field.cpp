#include "qorvat/ui/qorvat_app/wave_field/wave_field.hpp"

#include <algorithm>

#include "qorvat/ui/qorvat_app/render/colours/chroma.hpp"
#include "ui/qorvat_app/wave_field/field_under.hpp"
#include "vimra/paint/colour.hpp"
#include "vimra/par/row_bands.hpp"

namespace qorvat::ui {
namespace {

// The last entry a position may name: its interpolation reads the next one.
constexpr std::uint32_t kLastIndex = kStripLength - 2;

bool geometry_fits(const WaveFieldGeometry& g) {
  const std::size_t cells = g.box.width * g.box.height;
  return g.box.height > 0 && g.box.width > 0 && g.spans.size() >= g.box.height && g.map_a.size() >= cells &&
         g.map_b.size() >= cells;
}

}  // namespace

bool paint_wave_field(const vimra::paint::Canvas& canvas, const WaveFieldGeometry& geometry, const FieldBox& current,
                      const StripPair& strips, std::uint32_t cap) {
  if (geometry.box != current || strips.first.size() != kStripLength || strips.second.size() != kStripLength ||
      !geometry_fits(geometry) || canvas.empty()) {
    return false;
  }
  const FieldBox& box = geometry.box;
  const std::size_t first_row = std::min(box.top, canvas.height());
  const std::size_t end_row = std::min(box.top + box.height, canvas.height());
  const std::size_t lo = std::min(box.left, canvas.width());
  const std::size_t hi = std::min(box.left + box.width, canvas.width());
  const auto& table = encoding_table();
  const StripRgb* a = strips.first.data();
  const StripRgb* b = strips.second.data();
  const std::uint32_t top_cap = std::min<std::uint32_t>(cap, 4095);

  vimra::par::paint_row_bands(canvas.pixels(), canvas.width(), first_row, end_row,
                              [&](std::size_t y, std::span<std::uint32_t> row) {
    const std::size_t k = y - box.top;
    const auto [s, e] = geometry.spans[k];
    const std::size_t x0 = std::max<std::size_t>(s, lo), x1 = std::min<std::size_t>(e, hi);
    const std::uint16_t* pa = geometry.map_a.data() + k * box.width;
    const std::uint16_t* pb = geometry.map_b.data() + k * box.width;
    for (std::size_t x = x0; x < x1; ++x) {
      const std::uint32_t old = row[x];
      if (vimra::paint::is_opaque(old)) continue;
      const std::uint32_t qa = pa[x - box.left], qb = pb[x - box.left];
      const std::uint32_t ia = std::min<std::uint32_t>(qa >> 8, kLastIndex), fa = qa & 0xFFu;
      const std::uint32_t ib = std::min<std::uint32_t>(qb >> 8, kLastIndex), fb = qb & 0xFFu;
      const StripRgb &a0 = a[ia], &a1 = a[ia + 1], &b0 = b[ib], &b1 = b[ib + 1];
      const auto mix = [&](std::uint32_t va0, std::uint32_t va1, std::uint32_t vb0, std::uint32_t vb1) {
        const std::uint32_t v = ((va0 * (256 - fa) + va1 * fa) >> 8) + ((vb0 * (256 - fb) + vb1 * fb) >> 8);
        return std::min(v, top_cap);
      };
      const std::uint32_t r = mix(a0.r, a1.r, b0.r, b1.r);
      const std::uint32_t g = mix(a0.g, a1.g, b0.g, b1.g);
      const std::uint32_t bl = mix(a0.b, a1.b, b0.b, b1.b);
      if ((r | g | bl) == 0) continue;
      const std::uint32_t alpha = table[std::max({r, g, bl})];
      const std::uint32_t add = alpha << 24 | (alpha - table[r]) << 16 | (alpha - table[g]) << 8 | (alpha - table[bl]);
      row[x] = field::under_premultiplied(old, add);
    }
  });
  canvas.grow_damage({lo, first_row, hi, end_row});
  return true;
}

}  // namespace qorvat::ui
