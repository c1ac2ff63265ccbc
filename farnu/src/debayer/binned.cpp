/*
 * Reduces a colour mosaic to one RGB pixel per whole tile of the filter pattern, with no
 * interpolation. cfa_weights counts the cells of each colour, the weights channel_coefficients
 * divides by, so plain sums over a tile come out as averages. bin_cfa_rows needs coefficients
 * built with the weights of the same tile; it resolves them per cell once, then sums tiles in
 * parallel by output row.
 */
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>

#include "base/format.hpp"
#include "farnu/debayer.hpp"
#include "farnu/limits.hpp"

namespace farnu {

// Indexed by colour number: a tile of 0, 1, 1, 2 gives 1, 2, 1. A number the tile skips has weight
// 0, and an empty tile gives a single 0.
std::vector<double> cfa_weights(std::span<const std::uint8_t> tile) {
  const std::uint8_t top = tile.empty() ? 0 : *std::max_element(tile.begin(), tile.end());
  std::vector<double> weights(std::size_t{top} + 1, 0.0);
  for (std::uint8_t b : tile) weights[b] += 1.0;
  return weights;
}

std::expected<void, std::string> bin_cfa_rows(RenderedRgb& out, std::span<const std::uint16_t> samples,
                                              std::uint32_t width, std::uint32_t height, const CfaTile& tile,
                                              const ChannelCoefficients& c) {
  const std::size_t rows = tile.rows, cols = tile.columns, cells = rows * cols;
  if (rows == 0 || cols == 0 || tile.colours.size() < cells) {
    return std::unexpected(base::format("a {}×{} tile with {} colours", tile.rows, tile.columns, tile.colours.size()));
  }
  // Checked up front because the coefficient lookup below is unchecked.
  for (std::size_t i = 0; i < cells; ++i) {
    if (tile.colours[i] >= c.coefficients.size()) {
      return std::unexpected(base::format("tile colour {} has no coefficients", tile.colours[i]));
    }
  }
  const std::size_t w = width;
  // Dividing avoids the overflow width × height could have; the max keeps a width of 0 from
  // dividing by zero.
  if (samples.size() / std::max<std::size_t>(w, 1) < height) {
    return std::unexpected(base::format("{} samples for a {}×{} mosaic", samples.size(), width, height));
  }
  // Partial tiles at the right and bottom are dropped: a 7×5 mosaic with a 2×2 tile gives 3×2
  // pixels.
  const auto out_w = static_cast<std::uint32_t>(w / cols), out_h = static_cast<std::uint32_t>(height / rows);
  if (out_w == 0 || out_h == 0) {
    return std::unexpected(base::format("a {}×{} mosaic holds no whole {}×{} tile", width, height, cols, rows));
  }
  if (auto fits = check_picture_size(out_w, out_h, 3 * sizeof(std::int32_t)); !fits) return fits;
  out.width = out_w;
  out.height = out_h;
  out.samples.assign(std::size_t{out_w} * out_h * 3, 0);

  // Each cell's coefficient triple, found once.
  std::vector<std::array<std::uint64_t, 3>> cell_k(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    for (std::size_t k = 0; k < 3; ++k) cell_k[i][k] = static_cast<std::uint64_t>(c.coefficients[tile.colours[i]][k]);
  }
  // Applied once per tile, not per cell, as the offsets already include the weights.
  std::array<std::uint64_t, 3> start{};
  for (std::size_t k = 0; k < 3; ++k) start[k] = 0 - static_cast<std::uint64_t>(c.offsets[k]);

  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, out_h), [&](const tbb::blocked_range<std::uint32_t>& part) {
    for (std::uint32_t y = part.begin(); y != part.end(); ++y) {
      std::int32_t* o = out.samples.data() + std::size_t{y} * out_w * 3;
      const std::uint16_t* top = samples.data() + std::size_t{y} * rows * w;
      for (std::uint32_t x = 0; x < out_w; ++x) {
        std::array<std::uint64_t, 3> acc = start;
        for (std::size_t a = 0; a < rows; ++a) {
          const std::uint16_t* in = top + a * w + std::size_t{x} * cols;
          for (std::size_t b = 0; b < cols; ++b) {
            const std::uint64_t s = in[b];
            const auto& k = cell_k[a * cols + b];
            acc[0] += s * k[0];
            acc[1] += s * k[1];
            acc[2] += s * k[2];
          }
        }
        for (std::size_t k = 0; k < 3; ++k) o[3 * x + k] = fixed_sample(acc[k]);
      }
    }
  });
  return {};
}

}  // namespace farnu
