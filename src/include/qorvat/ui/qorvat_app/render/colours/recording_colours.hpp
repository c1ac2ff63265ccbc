#pragma once
// The level bars and colours of a stored call recording, and the column
// colours the bar painter asks for while it plays or is fetched.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qorvat/wave/call_media.hpp"

namespace qorvat::ui {

// C · R cells (cell (c, r) at c · R + r): each sample of the energy plane
// fills the rows of its column up to its level, sqrt(v · scale) / floor of R
// (kept in 0..1), and a column of several samples holds their average. A
// summary whose planes hold fewer than 4 · n bytes counts as empty.
std::vector<float> recording_level_grid(const wave::RecordingSummary& summary, std::size_t columns, std::size_t rows,
                                        float floor);

// One opaque colour per column from the scaled averages of its band bytes
// through the chroma step; 0xffffffff for a column without samples.
std::vector<std::uint32_t> recording_column_colours(const wave::RecordingSummary& summary, std::size_t columns);

// Halves the distance to black: each stored channel c becomes (c + 255) / 2;
// alpha unchanged.
std::uint32_t dim_column_colour(std::uint32_t colour) noexcept;

// What a playing row's bars know: the columns' colours, whether it plays and
// how far (0..1) when known.
struct PlayedColumns {
  std::span<const std::uint32_t> colours;
  bool playing = false;
  std::optional<float> fraction;
};
// The column's colour undimmed while played past it, dimmed otherwise; 0 for a
// column that has no colour.
std::uint32_t played_column_colour(const PlayedColumns& state, std::size_t index);

// What a fetched row's bars know: the columns' colours and, when the flag is
// set, the first column not yet fetched.
struct FetchedColumns {
  std::span<const std::uint32_t> colours;
  bool limited = false;
  std::size_t limit = 0;
};
// The column's colour, dimmed only at or beyond a set limit; 0 for a column
// that has no colour.
std::uint32_t fetched_column_colour(const FetchedColumns& state, std::size_t index);

}  // namespace qorvat::ui
