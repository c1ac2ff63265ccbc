// World grid: points to cell codes and back to cell centres, bit-exact
// (the build turns off floating-point contraction).

#include "qxd/world.hpp"

#include <cmath>

#include "base/format.hpp"
#include "qxd/debug_text.hpp"

namespace qxd {

namespace world {

namespace {

constexpr double s5 = 0.4472135954999579;
// The twelve corners of an icosahedron as unit vectors: one pole, five corners at height s5, five
// at -s5, then the other pole. The literals feed every code, so even a last-digit change can move
// points near a cell border.
constexpr Vec3 vertices[12] = {
    {0, 0, 1},
    {0.8944271909999159, 0, s5},
    {0.27639320225002106, 0.8506508083520399, s5},
    {-0.7236067977499788, 0.5257311121191337, s5},
    {-0.723606797749979, -0.5257311121191335, s5},
    {0.27639320225002084, -0.85065080835204, s5},
    {0.7236067977499789, 0.5257311121191336, -s5},
    {-0.27639320225002095, 0.85065080835204, -s5},
    {-0.8944271909999159, 0, -s5},
    {-0.2763932022500211, -0.8506508083520399, -s5},
    {0.7236067977499788, -0.5257311121191338, -s5},
    {0, 0, -1},
};
// The position of a face in this table is the face number stored in a code, and its first corner
// is the origin for beta and gamma. Reordering rows, or corners within a row, would change the
// meaning of existing codes.
constexpr int faces[20][3] = {
    {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5},  {0, 1, 5},  {1, 2, 6},  {2, 3, 7},
    {3, 4, 8}, {4, 5, 9}, {1, 5, 10}, {2, 6, 7}, {3, 7, 8},  {4, 8, 9},  {5, 9, 10},
    {1, 6, 10}, {6, 7, 11}, {7, 8, 11}, {8, 9, 11}, {9, 10, 11}, {6, 10, 11},
};

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 centroid(int f) {
  const Vec3& a = vertices[faces[f][0]];
  const Vec3& b = vertices[faces[f][1]];
  const Vec3& c = vertices[faces[f][2]];
  return {(a[0] + b[0] + c[0]) / 3.0, (a[1] + b[1] + c[1]) / 3.0, (a[2] + b[2] + c[2]) / 3.0};
}

// Face centroids, computed once with the same arithmetic.
const std::array<Vec3, 20>& centroids() {
  static const std::array<Vec3, 20> table = [] {
    std::array<Vec3, 20> t{};
    for (int f = 0; f < 20; ++f) t[static_cast<std::size_t>(f)] = centroid(f);
    return t;
  }();
  return table;
}

double clamp01(double v) {
  if (!(v >= 0.0)) return 0.0;  // NaN too
  return v > 1.0 ? 1.0 : v;
}

// Turns a floored coordinate into a grid index between 0 and n - 1, with NaN and negatives going
// to 0. The comparison with 2^64 comes before the cast because converting a double that large to
// an integer is undefined. n must be at least 1, or n - 1 wraps.
std::uint64_t to_index(double v, std::uint64_t n) {
  if (!(v > 0.0)) return 0;
  auto i = v >= 18446744073709551616.0 ? UINT64_MAX : static_cast<std::uint64_t>(v);
  return i > n - 1 ? n - 1 : i;
}

}  // namespace

// Picks the face whose centroid lies closest in direction, projects the point onto that face's
// plane, and numbers the small triangle it lands in. The code packs face, b and a: with n = 4,
// face 3, a = 1 and b = 2 it is 3 + 20 * (2 + 4 * 1) = 123. A zero vector turns into NaN, which
// wins no comparison and is clamped away, so it ends as code 0.
std::uint64_t cell_code(double x, double y, double z, std::uint64_t n) {
  double len = std::sqrt(x * x + y * y + z * z);
  Vec3 p = {x / len, y / len, z / len};
  const auto& cs = centroids();
  int f = 0;
  double best = dot(p, cs[0]);
  for (int i = 1; i < 20; ++i) {
    double d = dot(p, cs[static_cast<std::size_t>(i)]);
    // The strict comparison gives a tie to the lower-numbered face, which keeps points on a shared
    // edge deterministic.
    if (d > best) {
      best = d;
      f = i;
    }
  }
  const Vec3& v0 = vertices[faces[f][0]];
  const Vec3& v1 = vertices[faces[f][1]];
  const Vec3& v2 = vertices[faces[f][2]];
  Vec3 e1 = sub(v1, v0);
  Vec3 e2 = sub(v2, v0);
  Vec3 nrm = cross(e1, e2);
  // Scales p until it meets the face plane. The normal appears above and below the division, so
  // the winding order of the face's corners cancels out.
  double t = dot(nrm, v0) / dot(nrm, p);
  Vec3 q = {t * p[0], t * p[1], t * p[2]};
  Vec3 w = sub(q, v0);
  double d11 = dot(e1, e1), d12 = dot(e1, e2), d22 = dot(e2, e2);
  double dw1 = dot(w, e1), dw2 = dot(w, e2);
  // Solves w = beta * e1 + gamma * e2 by Cramer's rule on the dot products, since the two edges
  // are not perpendicular.
  double den = d11 * d22 - d12 * d12;
  double beta = clamp01((d22 * dw1 - d12 * dw2) / den);
  double gamma = clamp01((d11 * dw2 - d12 * dw1) / den);
  // Rounding and clamping can leave the point just past the edge opposite v0; taking half the
  // excess from each weight puts it back on that edge.
  if (beta + gamma > 1.0) {
    double excess = (beta + gamma - 1.0) / 2.0;
    beta -= excess;
    gamma -= excess;
  }
  double nd = static_cast<double>(n);
  double u = beta * nd;
  double v = gamma * nd;
  std::uint64_t a = to_index(std::floor(u), n);
  std::uint64_t b = to_index(std::floor(v), n);
  // Each grid square holds two triangles, and a fractional sum of 1 or more means the upper one.
  // It is stored under the mirrored pair, whose sum exceeds n - 1, a range the lower triangles
  // never use. With n = 4, the upper half of square (1, 0) becomes (2, 3). The second condition
  // keeps squares on the diagonal edge, which have no upper half inside the face, from being
  // mirrored.
  if ((u - std::floor(u)) + (v - std::floor(v)) >= 1.0 && a + b <= n - 2) {
    a = n - 1 - a;
    b = n - 1 - b;
  }
  return static_cast<std::uint64_t>(f) + 20 * (b + n * a);
}

// Undoes the packing of cell_code for the same n: 123 with n = 4 gives face 3, then 6, so b = 2
// and a = 1. The code is expected to be below 20 * n * n, which keeps a below n.
Vec3 cell_centre(std::uint64_t code, std::uint64_t n) {
  std::uint64_t face = code % 20;
  std::uint64_t r = code / 20;
  std::uint64_t b = r % n;
  std::uint64_t a = r / n;
  double nd = static_cast<double>(n);
  double beta, gamma;
  // A sum up to n - 1 marks a lower triangle, whose centroid sits a third of the way into its
  // square. Otherwise the pair is mirrored back first, and the centroid sits at two thirds.
  if (a + b <= n - 1) {
    beta = (static_cast<double>(a) + 1.0 / 3.0) / nd;
    gamma = (static_cast<double>(b) + 1.0 / 3.0) / nd;
  } else {
    std::uint64_t i = n - 1 - a;
    std::uint64_t j = n - 1 - b;
    beta = (static_cast<double>(i) + 2.0 / 3.0) / nd;
    gamma = (static_cast<double>(j) + 2.0 / 3.0) / nd;
  }
  const Vec3& v0 = vertices[faces[face][0]];
  const Vec3& v1 = vertices[faces[face][1]];
  const Vec3& v2 = vertices[faces[face][2]];
  double alpha = 1.0 - beta - gamma;
  Vec3 c = {alpha * v0[0] + beta * v1[0] + gamma * v2[0], alpha * v0[1] + beta * v1[1] + gamma * v2[1],
            alpha * v0[2] + beta * v1[2] + gamma * v2[2]};
  // The weighted point lies on the flat face, inside the sphere, so it is pushed out to unit
  // length.
  double len = std::sqrt(dot(c, c));
  return {c[0] / len, c[1] / len, c[2] / len};
}

}  // namespace world

std::uint64_t WorldCoord::from_xyz(double x, double y, double z) {
  return world::cell_code(x, y, z, world::full_resolution);
}

// Returns latitude first, then longitude, both in degrees, for the centre of the cell and not the
// point that was encoded.
std::pair<double, double> WorldCoord::to_lat_lon() const {
  const world::Vec3 p = world::cell_centre(wire, world::full_resolution);
  constexpr double kDegrees = 180.0 / 3.14159265358979323846;
  return {std::atan2(p[2], std::sqrt(p[0] * p[0] + p[1] * p[1])) * kDegrees, std::atan2(p[1], p[0]) * kDegrees};
}

std::uint64_t world_cell_from_direction(double x, double y, double z) { return WorldCoord::from_xyz(x, y, z); }

namespace {

std::string as_char(std::uint8_t b) {
  std::string s;
  append_utf8(s, b);
  return s;
}

std::uint64_t load_be_u64(const std::uint8_t* p, std::size_t w) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < w; ++i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

// The caller has already consumed the digit, which must lie between '3' and '7', and pos must not
// exceed the data size, or the unsigned subtraction wraps. Widths double from 1 byte for '3' to 16
// for '7'. pos moves only on success.
QxdResult<QxdType> world_coord_from_wire(std::uint8_t digit, base::ByteView data, std::size_t& pos) {
  std::size_t width = std::size_t{1} << (digit - '3');
  if (data.size() - pos < width) {
    return std::unexpected(QxdError::eof("Not enough data for w" + as_char(digit)));
  }
  const std::uint8_t* p = data.data() + pos;
  std::uint64_t code = 0;
  // Both wide forms take the code from the first 8 bytes; for '7' the other 8 are skipped when pos
  // advances.
  if (digit == '6' || digit == '7') {
    code = load_be_u64(p, 8);
  } else {
    std::uint64_t n = digit == '3' ? world::w3_resolution : digit == '4' ? world::w4_resolution : world::w5_resolution;
    // A narrow code counts cells on a coarser grid, so its number means nothing at full
    // resolution. It is decoded to a centre and encoded again, and the original width is not kept.
    world::Vec3 c = world::cell_centre(load_be_u64(p, width), n);
    code = WorldCoord::from_xyz(c[0], c[1], c[2]);
  }
  pos += width;
  return QxdType::w(WorldCoord{code});
}

QxdResult<QxdType> world_cell_from_wire(base::ByteView data, std::size_t& pos) {
  if (pos >= data.size()) return std::unexpected(QxdError::eof("Expected wm size digit"));
  std::uint8_t d = data[pos];
  if (d < '3' || d > '7') return std::unexpected(QxdError::invalid("Invalid world cell size: wm" + as_char(d)));
  std::size_t width = std::size_t{1} << (d - '3');
  // pos is known to be below the size here, so subtracting the digit byte cannot wrap.
  if (data.size() - pos - 1 < width) return std::unexpected(QxdError::eof("Not enough data for wm" + as_char(d)));
  const std::uint8_t* p = data.data() + pos + 1;
  std::uint64_t v = 0;
  // Narrow cells are moved to the top of the 64-bit value, with the two bits directly below them
  // set. A single byte 0xAB becomes 0xABC0000000000000.
  switch (d) {
    case '3': v = (load_be_u64(p, 1) << 56) | (3ull << 54); break;
    case '4': v = (load_be_u64(p, 2) << 48) | (3ull << 46); break;
    case '5': v = (load_be_u64(p, 4) << 32) | (3ull << 30); break;
    default: v = load_be_u64(p, 8); break;
  }
  pos += 1 + width;
  return QxdType::wm(WorldCell{v});
}

namespace {

QxdResult<std::string> read_address_text(base::ByteView data, std::size_t& pos) {
  std::size_t end = pos;
  while (end < data.size() && data[end] != 0) ++end;
  // Running out of data before a zero byte is an error, and pos then stays where it was. A zero
  // byte straight away yields an empty string, which the caller stores as present.
  if (end >= data.size()) return std::unexpected(QxdError::eof("wa: unterminated string"));
  std::string_view text(reinterpret_cast<const char*>(data.data() + pos), end - pos);
  if (!is_valid_utf8(text)) return std::unexpected(QxdError::invalid(utf8_fault(text)));
  pos = end + 1;
  return std::string(text);
}

}  // namespace

// Bits 0 to 4 of the mask announce zero-terminated strings in the order of the parts array, and
// bit 5 a two-byte country. A mask of 37 (1 + 4 + 32) means line1, city and country follow. Bits 6
// and 7 are ignored.
QxdResult<QxdType> read_world_address(base::ByteView data, std::size_t& pos) {
  if (pos >= data.size()) return std::unexpected(QxdError::eof("wa: missing mask"));
  std::uint8_t mask = data[pos++];
  WaAddress a;
  std::optional<std::string>* parts[] = {&a.line1, &a.line2, &a.city, &a.region, &a.postal_code};
  for (int i = 0; i < 5; ++i) {
    if (!(mask & (1u << i))) continue;
    auto t = read_address_text(data, pos);
    if (!t) return std::unexpected(t.error());
    *parts[i] = std::move(*t);
  }
  if (mask & 32) {
    if (data.size() - pos < 2) return std::unexpected(QxdError::eof("wa: country truncated"));
    a.country = std::array<std::uint8_t, 2>{data[pos], data[pos + 1]};
    pos += 2;
  }
  return QxdType::wa(std::move(a));
}

}  // namespace qxd
