#pragma once
// The call screen's wave field: pixels coloured from the call's two colour
// strips at the positions the field's geometry gives them, painted under the
// canvas row by row on the pool.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "qorvat/ui/qorvat_app/render/colours/call_strip.hpp"
#include "vimra/paint/canvas.hpp"

namespace qorvat::ui {

// A box on the canvas, in whole pixels.
struct FieldBox {
  std::size_t left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const FieldBox&, const FieldBox&) = default;
};

// Where each pixel of the field box reads the two strips: per field row the
// canvas columns [first, end) of the field, and per pixel of the box (row by
// row, the box width as stride) a position in each strip, 8.8 fixed point
// (entry index in the high byte, the fraction towards the next in the low).
struct WaveFieldGeometry {
  FieldBox box;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
  std::vector<std::uint16_t> map_a;
  std::vector<std::uint16_t> map_b;
};

// The cap the render passes: full light.
inline constexpr std::uint32_t kFieldCap = 4095;

// Paints the field when the geometry was built for exactly `current`, both
// strips hold 202 entries and the geometry has rows whose maps cover its box.
// Per pixel that is not opaque: the two strips interpolated at their
// positions and added, each channel capped at `cap`; a black sum leaves the
// pixel alone, any other goes under it with alpha T[max channel] (T the
// encoding table). Returns whether the field was painted.
bool paint_wave_field(const vimra::paint::Canvas& canvas, const WaveFieldGeometry& geometry, const FieldBox& current,
                      const StripPair& strips, std::uint32_t cap);

}  // namespace qorvat::ui
