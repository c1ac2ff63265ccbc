// Avatar discs on the canvas and stored avatars scaled to a disc's side.

#include <gtest/gtest.h>

#include <vector>

#include "canvas_testing.hpp"
#include "qorvat/ui/avatar_render/scale_avatar.hpp"
#include "qorvat/ui/qorvat_app/render/panels/avatar_disc.hpp"
#include "vimra/paint/colour.hpp"

namespace qorvat::ui {
namespace {

// The canvas is small enough to check single pixels; pixel (x, y) is stored at y * kW + x.
constexpr std::size_t kW = 16, kH = 16;


// A transparent pixel fully covered by the colour.
std::uint32_t full(std::uint32_t rgb) { return vimra::paint::under(0, 255, vimra::paint::canvas_colour(rgb)); }

base::Bytes flat(std::size_t side, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  base::Bytes out;
  for (std::size_t i = 0; i < side * side; ++i) out.insert(out.end(), {r, g, b});
  return out;
}

TEST(AvatarDisc, TinyAndEmptyRadii) {
  struct Case {
    float radius;
    std::uint32_t centre;
    bool damaged;
  };
  const std::uint32_t red = full(0xFF0000);
  // The disc is centred on the middle of pixel (5, 6), so a radius of 0.4 still colours that pixel
  // and none of its neighbours. A zero or negative radius draws nothing and must not report damage
  // either.
  for (const Case& c : {Case{0.4f, red, true}, Case{0.0f, 0u, false}, Case{-1.0f, 0u, false}}) {
    testing::SizedCanvas s(kW, kH);
    draw_avatar_disc(s.canvas, flat(1, 0xFF, 0, 0), 1, 5.5f, 6.5f, c.radius);
    EXPECT_EQ(s.at(5, 6), c.centre) << c.radius;
    EXPECT_EQ(s.at(4, 6), 0u) << c.radius;
    EXPECT_EQ(s.at(5, 5), 0u) << c.radius;
    EXPECT_EQ(!s.damage.empty(), c.damaged) << c.radius;
  }
}

TEST(AvatarDisc, DrawsPixelForPixelUnderOpaquePixels) {
  testing::SizedCanvas s(kW, kH);
  const std::uint32_t opaque = 0xFF123456u;
  // Painting goes front to back: what is drawn later lies under what is already there, so a pixel
  // with full alpha has to keep its value.
  s.pixels[8 * kW + 8] = opaque;
  base::Bytes picture = flat(8, 0, 0xFF, 0);
  // The byte changed is the red one of a green pixel. A single odd pixel away from the diagonal
  // also reveals swapped rows and columns.
  picture[(2 * 8 + 3) * 3] = 0xFF;  // picture pixel (3, 2) is yellow
  // A radius of 4 spans 8 pixels, the picture's own side, so each picture pixel maps to one canvas
  // pixel.
  draw_avatar_disc(s.canvas, picture, 8, 8.0f, 8.0f, 4.0f);
  EXPECT_EQ(s.at(8, 8), opaque);
  EXPECT_EQ(s.at(7, 6), full(0xFFFF00));  // (8 - 4 + 3, 8 - 4 + 2)
  EXPECT_EQ(s.at(7, 7), full(0x00FF00));
  EXPECT_EQ(s.at(8, 1), 0u);  // outside the disc
}

TEST(AvatarDisc, APictureSmallerThanTheDiscLeavesTheRestUndrawn) {
  testing::SizedCanvas s(kW, kH);
  draw_avatar_disc(s.canvas, flat(4, 0, 0, 0xFF), 4, 8.0f, 8.0f, 6.0f);
  // The picture covers x, y in [2, 6) from the disc's corner at (2, 2).
  EXPECT_EQ(s.at(5, 5), full(0x0000FF));
  // These three points lie inside the disc of radius 6 but beyond the 4 × 4 picture, which is
  // neither stretched nor repeated to reach them.
  EXPECT_EQ(s.at(6, 6), 0u);
  EXPECT_EQ(s.at(8, 8), 0u);
  EXPECT_EQ(s.at(12, 8), 0u);
}

TEST(AvatarDisc, TooFewBytesDrawOnlyWhatIsThere) {
  testing::SizedCanvas s(kW, kH);
  base::Bytes picture = flat(4, 0xFF, 0, 0);
  picture.resize(4 * 3 * 2);  // the first two rows only
  // The disc's corner is at (6, 6), so y = 7 shows row 1 and y = 8 would need row 2, which starts
  // just past the 24 bytes present.
  draw_avatar_disc(s.canvas, picture, 4, 8.0f, 8.0f, 2.0f);
  EXPECT_EQ(s.at(7, 7), full(0xFF0000));  // picture row 1
  EXPECT_EQ(s.at(7, 8), 0u);               // picture row 2 has no bytes
}

TEST(ScaleAvatar, FlatStaysFlatAndTheSameSideKeepsThePicture) {
  const base::Bytes grey = flat(kAvatarSide, 90, 140, 200);
  // Covers strong shrinking, sizes next to the stored one and enlarging. The weights of each
  // position add up to 1, so rounding must give back the exact flat colour at every side, borders
  // included.
  for (std::size_t side : {1u, 2u, 37u, 128u, 255u, 400u}) {
    const base::Bytes out = scale_avatar(grey, side);
    ASSERT_EQ(out.size(), side * side * 3) << side;
    for (std::size_t i = 0; i < out.size(); i += 3) {
      ASSERT_EQ(out[i], 90) << side;
      ASSERT_EQ(out[i + 1], 140) << side;
      ASSERT_EQ(out[i + 2], 200) << side;
    }
  }
  base::Bytes noisy(kAvatarBytes);
  std::uint32_t v = 12345;
  // A fixed start value makes the noise the same on every run. The top byte of the state is used,
  // and the unsigned arithmetic wraps.
  for (auto& b : noisy) b = static_cast<std::uint8_t>((v = v * 1103515245u + 12345u) >> 24);
  const base::Bytes same = scale_avatar(noisy, kAvatarSide);
  ASSERT_EQ(same.size(), noisy.size());
  for (std::size_t i = 0; i < same.size(); ++i) ASSERT_LE(std::abs(same[i] - noisy[i]), 1) << i;
}

TEST(ScaleAvatar, HalvingAveragesNeighbours) {
  // Columns alternate black and white: half the side gives mid grey.
  base::Bytes stripes(kAvatarBytes);
  // The side is even, so the parity of i is the parity of the column and each row starts with
  // black.
  for (std::size_t i = 0; i < kAvatarSide * kAvatarSide; ++i) {
    const std::uint8_t v = (i % 2) == 0 ? 0 : 255;
    stripes[3 * i] = stripes[3 * i + 1] = stripes[3 * i + 2] = v;
  }
  const base::Bytes out = scale_avatar(stripes, 128);
  ASSERT_EQ(out.size(), 128u * 128 * 3);
  // Away from the edges, where the filter's window is whole.
  for (std::size_t y = 0; y < 128; ++y) {
    // Output x is centred between a black and a white column, and its eight sources are four of
    // each with mirrored weights. The result is 127.5 before rounding, hence the tolerance. Only
    // the two outermost columns on each side have a cut window, so a margin of 4 clears them.
    for (std::size_t x = 4; x < 124; ++x) ASSERT_NEAR(out[(y * 128 + x) * 3], 128, 1) << x << "," << y;
  }
}

TEST(ScaleAvatar, OnlyStoredAvatarsScale) {
  // The length must match exactly: one byte short and one whole pixel too many both give an empty
  // result, as does a side of 0.
  EXPECT_TRUE(scale_avatar(base::Bytes(kAvatarBytes - 1), 16).empty());
  EXPECT_TRUE(scale_avatar(base::Bytes(kAvatarBytes + 3), 16).empty());
  EXPECT_TRUE(scale_avatar(base::Bytes(kAvatarBytes), 0).empty());
}

}  // namespace
}  // namespace qorvat::ui
