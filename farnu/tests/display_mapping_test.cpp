/*
 * Checks how linear integer samples become packed 32-bit display pixels, whose colour bytes hold
 * 255 minus the encoded value. The first test pins the lookup tables, and later ones use the
 * encoding table for some expected results, so a wrong table shows up there first. Single pixels
 * go through one(), which renders and undoes the inversion; the overlay tests render short rows
 * directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "farnu/display_mapping.hpp"

namespace farnu {
namespace {

// The encoded value (the screen's) of one stored channel byte.
std::uint32_t shown(std::uint32_t pixel, int channel) { return 255u - ((pixel >> (16 - 8 * channel)) & 0xFF); }

std::uint32_t one(std::int32_t s, float ev = 0.0f, bool clip = false, bool hdr = false) {
  const auto px = render_display_pixels({s, s, s}, ev, clip, hdr, std::nullopt);
  EXPECT_EQ(px.size(), 1u);
  EXPECT_EQ(px[0] >> 24, 255u);
  return shown(px[0], 0);
}

TEST(DisplayMapping, TablesAndCurve) {
  EXPECT_EQ(encode_table()[65535], 255);
  EXPECT_EQ(encode_table()[0], 0);
  EXPECT_EQ(encode_table()[16384], 127);
  // The display table stores the inverted byte: 255 - 127 = 128.
  EXPECT_EQ(display_table()[16384], 128u);
  EXPECT_EQ(shoulder_curve(32768), 45056);
  EXPECT_EQ(shoulder_curve(65535), 65535);
  EXPECT_EQ(shoulder_curve(0), 0);
  // The shoulder comes before the encoding: 32768 is lifted to 45056, and that entry of the plain
  // table is used.
  EXPECT_EQ(shoulder_encode_table()[32768], encode_table()[45056]);
  EXPECT_EQ(shoulder_display_table()[32768], 255u - encode_table()[45056]);
  for (std::uint32_t i = 1; i < 65536; i += 997) EXPECT_GE(shoulder_curve(i), shoulder_curve(i - 1));
}

TEST(DisplayMapping, PlainPixels) {
  struct Case {
    const char* name;
    std::int32_t sample;
    float ev;
    bool clip, hdr;
    std::uint32_t shown;
  };
  // The gain acts as a fraction of 65536 and is applied before the limit at white. For -4 EV it is
  // 4096, so 262140 becomes 16383; limited first, it would end at 4095. In clip mode 65535 itself
  // already counts as clipped.
  const Case cases[] = {
      {"white", 65535, 0, false, false, 255},
      {"black", 0, 0, false, false, 0},
      {"quarter", 16384, 0, false, false, 127},
      {"negative shows black", -500, 0, false, false, 0},
      {"over white shows white", 70000, 0, false, false, 255},
      {"clip: negative shows white", -1, 0, true, false, 255},
      {"clip: white shows black", 65535, 0, true, false, 0},
      {"clip: mid stays", 16384, 0, true, false, 127},
      {"hdr shoulder", 32768, 0, false, true, encode_table()[45056]},
      {"hdr white", 65535, 0, false, true, 255},
      {"+1 EV", 8192, 1, false, false, 127},
      {"-4 EV", 65535 * 4, -4, false, false, encode_table()[(65535 * 4 * 4096) >> 16]},
      {"NaN exposure is black", 65535, NAN, false, false, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(one(c.sample, c.ev, c.clip, c.hdr), c.shown) << c.name;
}

TEST(DisplayMapping, TrailingValuesAreIgnored) {
  const auto px = render_display_pixels({0, 0, 0, 65535, 65535, 65535, 7}, 0, false, false, std::nullopt);
  ASSERT_EQ(px.size(), 2u);
  // Colour bytes are inverted, so black packs as all ones and white leaves just the opaque top
  // byte.
  EXPECT_EQ(px[0], 0xFFFFFFFFu);
  EXPECT_EQ(px[1], 0xFF000000u);
}

TEST(DisplayMapping, Overlays) {
  // Three pixels in a row of width 3; the overlay covers pixels 1 and 2.
  const std::vector<std::int32_t> samples = {70000, 70000, 70000, 70000, 70000, 70000, 32768, 32768, 32768};
  PixelOverlay ov{.triples = {{0, 0, 0}, {0, 0, 1}}, .image_width = 3, .x0 = 1, .y0 = 0, .w = 2, .h = 1};
  const auto clipped = render_display_pixels(samples, 0, true, false, ov);
  EXPECT_EQ(shown(clipped[0], 0), 0u);  // outside: clipped
  EXPECT_EQ(shown(clipped[1], 0), 0u);  // a (0, 0, 0) triple stays plain, so clipped
  EXPECT_EQ(shown(clipped[2], 2), encode_table()[32769]);

  const auto hdr = render_display_pixels(samples, 0, false, true, ov);
  const auto plain_hdr = render_display_pixels(samples, 0, false, true, std::nullopt);
  EXPECT_EQ(shown(hdr[2], 0), shown(plain_hdr[2], 0));
  EXPECT_EQ(shown(hdr[2], 1), shown(plain_hdr[2], 1));
  // In HDR the overlay is added after the shoulder: 45056 + 1 = 45057.
  EXPECT_EQ(shown(hdr[2], 2), encode_table()[45057]);
  EXPECT_EQ(hdr[1], plain_hdr[1]);
}

TEST(DisplayMappingDeathTest, AnOverlayShorterThanItsRectangleStops) {
  PixelOverlay ov{.triples = {{1, 1, 1}}, .image_width = 2, .x0 = 0, .y0 = 0, .w = 2, .h = 1};
  // Two pixels need two triples and one is given; the process has to end rather than read past the
  // list.
  EXPECT_DEATH(render_display_pixels({0, 0, 0, 0, 0, 0}, 0, false, false, ov), "fewer triples");
}

}  // namespace
}  // namespace farnu
