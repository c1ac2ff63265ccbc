#pragma once
// The icosahedral world grid: 20 faces, each cut into N*N small triangles.

#include <array>
#include <cstdint>

#include "qxd/reader.hpp"
#include "qxd/value.hpp"

namespace qxd {

namespace world {

inline constexpr std::uint64_t full_resolution = 960383883;
inline constexpr std::uint64_t w5_resolution = 14654;
inline constexpr std::uint64_t w4_resolution = 57;
inline constexpr std::uint64_t w3_resolution = 3;

using Vec3 = std::array<double, 3>;

// Cell code (face + 20 * (b + N * a)) of a direction on a grid of resolution N.
std::uint64_t cell_code(double x, double y, double z, std::uint64_t n);
// Unit-length centre of cell `code` on a grid of resolution N (no range check).
Vec3 cell_centre(std::uint64_t code, std::uint64_t n);

}  // namespace world

// The world-cell value of the direction (x, y, z), normalised first: the
// full-resolution grid code WorldCoord carries. Never fails.
std::uint64_t world_cell_from_direction(double x, double y, double z);

// After "w" and a digit '3'..'7', `pos` on the payload.
QxdResult<QxdType> world_coord_from_wire(std::uint8_t digit, base::ByteView data, std::size_t& pos);
// After "wm", `pos` on the size digit.
QxdResult<QxdType> world_cell_from_wire(base::ByteView data, std::size_t& pos);
// After "wa", `pos` on the mask byte.
QxdResult<QxdType> read_world_address(base::ByteView data, std::size_t& pos);

}  // namespace qxd
