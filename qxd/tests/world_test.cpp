#include "qxd/world.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "test_util.hpp"

namespace qxd {
namespace {

using testing::hex;

TEST(World, PolesAndDegenerateInput) {
  EXPECT_EQ(WorldCoord::from_xyz(0, 0, 1), 0u);
  EXPECT_EQ(WorldCoord::from_xyz(0, 0, -1), 19207677655u);
  EXPECT_EQ(WorldCoord::from_xyz(0, 0, 0), 0u);
  EXPECT_EQ(WorldCoord::from_xyz(std::nan(""), 1, 0), 0u);
  // Length does not matter.
  EXPECT_EQ(WorldCoord::from_xyz(3, 4, 5), WorldCoord::from_xyz(0.3, 0.4, 0.5));
}

// Decoding a coarse cell to its centre and encoding it again on the same grid
// gives the cell back: both sides use the same faces, vertex order and fold.
TEST(World, LatitudeAndLongitudeOfACode) {
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  const std::pair<double, double> places[] = {{10.5, 20.25}, {-33.9, 151.2}, {0.0, 0.0}, {64.1, -21.9}, {-89.9, 179.9}};
  for (auto [lat, lon] : places) {
    const double x = std::cos(lat * kRad) * std::cos(lon * kRad), y = std::cos(lat * kRad) * std::sin(lon * kRad),
                 z = std::sin(lat * kRad);
    const auto back = WorldCoord{WorldCoord::from_xyz(x, y, z)}.to_lat_lon();
    EXPECT_NEAR(back.first, lat, 1e-6) << lat << ", " << lon;
    // Near a pole a degree of longitude is short: compare distances along the parallel.
    EXPECT_NEAR((back.second - lon) * std::cos(lat * kRad), 0.0, 1e-6) << lat << ", " << lon;
  }
  EXPECT_EQ(world_cell_from_direction(0, 0, 2), WorldCoord::from_xyz(0, 0, 1));
}

TEST(World, CoarseGridsRoundTripEveryCode) {
  for (std::uint64_t n : {world::w3_resolution, world::w4_resolution}) {
    std::uint64_t codes = 20 * n * n;
    for (std::uint64_t c = 0; c < codes; ++c) {
      world::Vec3 p = world::cell_centre(c, n);
      ASSERT_EQ(world::cell_code(p[0], p[1], p[2], n), c) << "N=" << n;
    }
  }
}

TEST(World, ShortFormsDecodeToTheCentreAtFullResolution) {
  Bytes w3 = hex("05");
  std::size_t pos = 0;
  auto v = world_coord_from_wire('3', w3, pos);
  ASSERT_TRUE(v);
  world::Vec3 c = world::cell_centre(5, world::w3_resolution);
  EXPECT_EQ(v->get_if<WorldCoord>()->wire, WorldCoord::from_xyz(c[0], c[1], c[2]));
  EXPECT_EQ(pos, 1u);
  // The full-resolution code of a coarse centre lies in the same face.
  EXPECT_EQ(v->get_if<WorldCoord>()->wire % 20, 5u);
}

TEST(World, CellShortForms) {
  struct Case { const char* bytes; std::uint64_t value; };
  const Case cases[] = {
      {"33 5A", 0x5AC0000000000000ull},
      {"34 12 34", 0x1234C00000000000ull},
      {"35 01 02 03 04", 0x01020304C0000000ull},
      {"36 01 02 03 04 05 06 07 08", 0x0102030405060708ull},
      {"37 01 02 03 04 05 06 07 08 FF FF FF FF FF FF FF FF", 0x0102030405060708ull},
  };
  for (const auto& c : cases) {
    Bytes b = hex(c.bytes);
    std::size_t pos = 0;
    auto v = world_cell_from_wire(b, pos);
    ASSERT_TRUE(v) << c.bytes;
    EXPECT_EQ(v->get_if<WorldCell>()->wire, c.value);
    EXPECT_EQ(pos, b.size());
  }
}

TEST(World, AddressMaskAndUtf8) {
  Bytes b = hex("21 61 62 00 44 45");
  std::size_t pos = 0;
  auto v = read_world_address(b, pos);
  ASSERT_TRUE(v);
  const WaAddress* a = v->get_if<WaAddress>();
  EXPECT_EQ(a->line1, "ab");
  EXPECT_FALSE(a->line2);
  EXPECT_EQ(a->country, (std::array<std::uint8_t, 2>{'D', 'E'}));
  Bytes bad = hex("01 C3 28 00");
  pos = 0;
  auto e = read_world_address(bad, pos);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().variant(), QxdError::Variant::InvalidDataMsg);
}

}  // namespace
}  // namespace qxd
