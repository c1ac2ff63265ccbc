#pragma once
// Demosaicing: a mosaic plane (one 16-bit sample per photosite, behind a repeating
// colour-filter tile) into three colour channels. "RCD" (ratio-corrected
// demosaicing) rebuilds every channel at every photosite of a 2×2 tile at full
// resolution on the calling thread; "binned" turns each whole tile of any size into
// one rendered pixel, rows split among the data-parallel pool's workers. Colour
// indices are 0 red, 1 green, 2 blue.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "farnu/convert.hpp"

namespace farnu {

// The colour of a photosite under a 2×2 tile: the four tile bytes (row 0, then row
// 1), each read as at most 2.
class CfaColourAt {
 public:
  explicit CfaColourAt(std::span<const std::uint8_t, 4> tile);
  std::uint8_t operator()(std::size_t row, std::size_t column) const { return colours_[(row & 1) * 2 + (column & 1)]; }

 private:
  std::array<std::uint8_t, 4> colours_{};
};

// The RCD directional statistic of nine values on a line, s[4] the photosite
// itself: the published quadratic form, 0 for a flat line.
float rcd_line_statistic(const std::array<float, 9>& s);

// Interleaved 16-bit RGB of width × height pixels, each holding its photosite's
// sample in its own colour channel and 0 in the other two. `samples` holds at
// least width × height values, row-major.
std::vector<std::uint16_t> mosaic_rgb16(std::span<const std::uint16_t> samples, std::uint32_t width,
                                        std::uint32_t height, const CfaColourAt& colour);

// RCD in place on what mosaic_rgb16 made: the directions, the low-pass, green at
// red and blue, red and blue at the others, back to 16 bits, then the four-pixel
// borders repeated from the interior. A mosaic narrower or lower than 9 photosites
// stays as it is. `rgb16` holds exactly width × height × 3 values. Fails, leaving
// `rgb16` as it was, when the system refuses the working memory (28 bytes a
// photosite).
std::expected<void, std::string> rcd_demosaic(std::span<std::uint16_t> rgb16, std::uint32_t width,
                                              std::uint32_t height, const CfaColourAt& colour);

// How many cells of a tile carry each colour: one weight per colour up to the
// largest byte (one weight for an empty tile).
std::vector<double> cfa_weights(std::span<const std::uint8_t> tile);

// A tile: its rows and columns, and one colour byte per cell, row-major.
struct CfaTile {
  std::uint32_t rows = 0, columns = 0;
  std::span<const std::uint8_t> colours;
};

// One rendered pixel per whole tile: floor(width ÷ columns) × floor(height ÷ rows)
// pixels, each channel -offset plus every cell's sample times its colour's
// coefficient, rounded from 24 fractional bits. `c` comes from
// channel_coefficients with cfa_weights of the tile. Errors (nothing read) when
// the tile is empty or holds fewer bytes than cells, a tile byte has no
// coefficient, or `samples` holds fewer than width × height values.
std::expected<void, std::string> bin_cfa_rows(RenderedRgb& out, std::span<const std::uint16_t> samples,
                                              std::uint32_t width, std::uint32_t height, const CfaTile& tile,
                                              const ChannelCoefficients& c);

}  // namespace farnu
