/*
 * Turns a recording summary into drawable columns: one function gives bar fill levels from the
 * energy plane, another gives column colours from the three band planes. Both assign samples
 * through column_of, so bars and colours line up, and both treat a summary that claims more
 * samples than it holds as empty. The smaller functions choose between a column's full and dimmed
 * colour for playback and fetching, and return 0 past the end.
 */
#include "qorvat/ui/qorvat_app/render/colours/recording_colours.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "qorvat/ui/qorvat_app/render/colours/chroma.hpp"

namespace qorvat::ui {
namespace {

constexpr double kScaleUnit = 1.0 / 72057594037927936.0;  // 2^−56

// The samples the planes really hold.
std::size_t held_samples(const wave::RecordingSummary& s) {
  // The planes are four runs of n bytes, energy first and then the bands; dividing avoids overflow
  // in n * 4.
  return s.n <= s.planes.size() / 4 ? s.n : 0;
}

std::size_t column_of(std::size_t j, std::size_t n, std::size_t columns) {
  // The 128-bit product cannot overflow. Five samples in two columns go to 0, 0, 0, 1, 1; three
  // samples in four columns leave the last one empty.
  const unsigned __int128 c = static_cast<unsigned __int128>(j) * columns / std::max<std::size_t>(n, 1);
  return static_cast<std::size_t>(std::min<unsigned __int128>(columns - 1, c));
}

}  // namespace

std::vector<float> recording_level_grid(const wave::RecordingSummary& summary, std::size_t columns, std::size_t rows,
                                        float floor) {
  std::vector<float> grid(columns * rows, 0.0f);
  const std::size_t n = held_samples(summary);
  if (columns == 0 || rows == 0 || n == 0) return grid;
  const double s0 = static_cast<double>(summary.scales[0]) * kScaleUnit;
  const auto r = static_cast<float>(rows);
  // A byte has 256 values, so each square root is taken once. Levels are measured in rows, and a
  // root equal to floor already fills the whole bar.
  std::array<float, 256> level{};
  for (std::size_t v = 0; v < level.size(); ++v) {
    const auto root = static_cast<float>(std::sqrt(std::max(static_cast<double>(v) * s0, 0.0)));
    level[v] = std::min(1.0f, std::max(0.0f, root / floor)) * r;
  }
  std::vector<std::uint32_t> counts(columns, 0);
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t c = column_of(j, n, columns);
    ++counts[c];
    const float h = level[summary.planes[j]];
    const auto whole = static_cast<std::size_t>(std::floor(h));
    const std::size_t k = std::min(whole, rows);
    float* cells = grid.data() + c * rows;
    for (std::size_t i = 0; i < k; ++i) cells[i] += 1.0f;
    // The fraction goes into the next cell: height 2.25 of 4 adds 1, 1, 0.25, 0. At full height
    // there is no next cell, and writing one would land in the following column.
    if (whole < rows) cells[k] += h - static_cast<float>(k);
  }
  for (std::size_t c = 0; c < columns; ++c) {
    // One sample needs no averaging, and an empty column must not divide by zero.
    if (counts[c] <= 1) continue;
    for (std::size_t i = 0; i < rows; ++i) grid[c * rows + i] /= static_cast<float>(counts[c]);
  }
  return grid;
}

std::vector<std::uint32_t> recording_column_colours(const wave::RecordingSummary& summary, std::size_t columns) {
  std::vector<std::uint32_t> colours(columns, 0xFFFFFFFFu);
  const std::size_t n = held_samples(summary);
  if (columns == 0 || n == 0) return colours;
  std::vector<std::array<std::uint64_t, 3>> sums(columns, {0, 0, 0});
  std::vector<std::uint64_t> counts(columns, 0);
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t c = column_of(j, n, columns);
    ++counts[c];
    for (std::size_t b = 0; b < 3; ++b) sums[c][b] += summary.planes[(b + 1) * n + j];
  }
  for (std::size_t c = 0; c < columns; ++c) {
    if (counts[c] == 0) continue;
    std::array<double, 3> x{};
    for (std::size_t b = 0; b < 3; ++b) {
      x[b] = static_cast<double>(sums[c][b]) / static_cast<double>(counts[c]) *
             (static_cast<double>(summary.scales[b + 1]) * kScaleUnit);
    }
    const std::array<double, 3> mixed = chroma_step(x[0], x[1], x[2]);
    colours[c] = opaque_painter_colour(encode_linear(mixed[0]), encode_linear(mixed[1]), encode_linear(mixed[2]));
  }
  return colours;
}

std::uint32_t dim_column_colour(std::uint32_t colour) noexcept {
  std::uint32_t out = colour & 0xFF000000u;
  // Averages each channel with 255 and keeps the top byte: 0x10 becomes (16 + 255) / 2 = 135, or
  // 0x87. Painter channels are stored as complements, so this darkens.
  for (int shift : {16, 8, 0}) out |= ((((colour >> shift) & 0xFFu) + 255u) / 2u) << shift;
  return out;
}

std::uint32_t played_column_colour(const PlayedColumns& state, std::size_t index) {
  if (index >= state.colours.size()) return 0;
  const std::uint32_t colour = state.colours[index];
  if (state.playing && state.fraction) {
    const double played = static_cast<double>(*state.fraction) * static_cast<double>(state.colours.size());
    // Only whole columns count as played: 0.74 of 4 is 2.96, so columns 0 and 1 are bright.
    if (played > 0.0 && static_cast<double>(index) < std::trunc(played)) return colour;
  }
  return dim_column_colour(colour);
}

std::uint32_t fetched_column_colour(const FetchedColumns& state, std::size_t index) {
  if (index >= state.colours.size()) return 0;
  const std::uint32_t colour = state.colours[index];
  return state.limited && index >= state.limit ? dim_column_colour(colour) : colour;
}

}  // namespace qorvat::ui
