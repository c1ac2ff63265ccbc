#pragma once
// Interleaved 8-bit RGB or RGBA pixels to three 16-bit planes through 256-entry
// tables (RGBA premultiplied), and three such planes wrapped as an image document.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

using ByteTable = std::array<std::uint16_t, 256>;

// For every pixel i: the planes get table[data[i n]], table[data[i n + 1]],
// table[data[i n + 2]]; with n = 4 each value v becomes (v a + 127) / 255, a being
// the fourth byte. Runs on the data-parallel pool. Stops the process when n is not
// 3 or 4, the planes differ in length or `data` holds fewer than planes x n bytes.
void decode_rgb8_planes(std::span<std::uint16_t> r, std::span<std::uint16_t> g, std::span<std::uint16_t> b,
                        unsigned n, const ByteTable& table, base::ByteView data);
// The same with a table per channel: R, G, B.
void decode_rgb8_planes_per_channel(std::span<std::uint16_t> r, std::span<std::uint16_t> g,
                                    std::span<std::uint16_t> b, unsigned n, const std::array<ByteTable, 3>& tables,
                                    base::ByteView data);

// The colour profile an image document carries: the characterization's target
// and its entries (qxd::ProfilePatch).
using ColourProfile = qxd::Characterization;

// A document of one plane "rgb.linear.0" with channels R, G, B, its samples a
// 16-bit tensor of shape [3, height, width] packed from `planes` (R, then G, then B,
// each row-major), black 0 and white 65535, and `bit_depth` as the source's depth.
// Everything else is empty. Stops the process when `planes` does not hold
// 3 x width x height values.
qxd::VisualDocument build_rgb_plane_set(std::uint64_t width, std::uint64_t height, std::vector<std::uint16_t> planes,
                                        std::optional<ColourProfile> profile, std::uint8_t bit_depth);

}  // namespace farnu
