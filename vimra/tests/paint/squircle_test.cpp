/*
 * Checks the corner tables of superellipse corners, then the fill that paints faces with such
 * corners. The table tests compare packed entries with a profile recomputed step by step; an entry
 * holds a whole-pixel inset in its low 16 bits and two coverage bytes above it. The fill tests
 * paint into a fresh canvas and compare its pixels with a reference blend, with their own mirror
 * images, with an integrated area or with the same face painted alone. Faces are half-open, so the
 * maximum column and row stay unpainted.
 */
#include "vimra/paint/squircle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "paint/paint_reference.hpp"

namespace vimra::paint {
namespace {

using testing::TestCanvas;
using testing::under_reference;

constexpr std::uint32_t kSolid = 0xFF203040u;

// At radius 1 the curve runs from x = 1 at step 0 to x = 0 at step 1 whatever the exponent, so one
// expected table serves every exponent here and the cubic variant too.
TEST(SquircleTable, RadiusOneGivesTwoWholeEntries) {
  const std::vector<std::uint32_t> want = {0xFF000000u, 0xFF000001u};  // inset 0, then 1; coverage 255 and 0
  for (float n : {1.75f, 2.5f, 3.0f, 6.0f, 24.0f}) EXPECT_EQ(squircle_edge_table(1.0f, n), want) << n;
  EXPECT_EQ(squircle_edge_table_cubic(1.0f), want);
}

// The profile computed here step by step from its definition.
std::vector<std::uint32_t> profile(float r, float n) {
  // Meant for whole radii: the loop stops at the truncated radius, which also keeps d / r within 0
  // to 1, so the outer power never gets a negative base.
  std::vector<std::uint32_t> out;
  for (int d = 0; d <= static_cast<int>(r); ++d) {
    const float x = r * std::pow(1.0f - std::pow(static_cast<float>(d) / r, n), 1.0f / n);
    const float g = r - x;
    const float frac = g - std::floor(g);
    // The caps matter when frac is 0: 256 * sqrt(1) is 256, and shifted by 24 that would fall out
    // of the 32-bit word and leave coverage 0 instead of 255.
    out.push_back(static_cast<std::uint32_t>(g) |
                  std::min(255u, static_cast<std::uint32_t>(256.0f * std::sqrt(frac))) << 16 |
                  std::min(255u, static_cast<std::uint32_t>(256.0f * std::sqrt(1.0f - frac))) << 24);
    // The test comes after the push, so the first step past the diagonal is still in the table.
    // For r = 2, n = 2.5, step 1 has x = 1.85 and goes on, and step 2 has x = 0 and ends it with
    // three entries.
    if (static_cast<float>(d) > x) break;
  }
  return out;
}

TEST(SquircleTable, StopsJustPastTheDiagonal) {
  for (float r : {2.0f, 7.0f, 12.0f, 40.0f}) {
    for (float n : {1.75f, 2.5f, 6.0f}) {
      const std::vector<std::uint32_t> t = squircle_edge_table(r, n);
      EXPECT_EQ(t, profile(r, n)) << r << " " << n;
      // Past the 45-degree point by exactly one step.
      const float diagonal = r / std::pow(2.0f, 1.0f / n);
      // The last index is the first step past the diagonal and the one before it is not past. For
      // r = 2, n = 2.5 the diagonal is 1.52, between indices 1 and 2. The tolerance absorbs float
      // rounding where the diagonal falls close to a whole step.
      EXPECT_GT(static_cast<float>(t.size() - 1), diagonal - 1e-3f);
      EXPECT_LE(static_cast<float>(t.size() - 2), diagonal + 1e-3f);
    }
    const std::vector<std::uint32_t> cubic = squircle_edge_table_cubic(r), general = profile(r, 3.0f);
    ASSERT_EQ(cubic.size(), general.size()) << r;
    // The mask compares whole-pixel insets only; the coverage bytes of the cubic table are not
    // held to the general formula here.
    for (std::size_t i = 0; i < cubic.size(); ++i) EXPECT_EQ(cubic[i] & 0xFFFF, general[i] & 0xFFFF);
  }
}

TEST(SquircleTable, RadiiBetweenWholeNumbersAndBadArgumentsReturn) {
  // At radius 1.5 the step after the diagonal lies past the radius: it ends the walk.
  const std::vector<std::uint32_t> t = squircle_edge_table(1.5f, 1.75f);
  // Step 1 has x = 1.02, so it is not yet past the diagonal and a step 2 is needed although it
  // exceeds the radius. The profile helper would stop at step 1, so the expected values are
  // written out.
  ASSERT_EQ(t.size(), 3u);
  // With x taken as 0 beyond the radius, g is 1.5 and its whole part is 1.
  EXPECT_EQ(t[2] & 0xFFFF, 1u);
  // Comparisons with NaN are false and an infinite radius is never passed, so a walk that waits
  // for d > x could not end by that test. Such arguments must give an empty table.
  EXPECT_TRUE(squircle_edge_table(std::nanf(""), 2.0f).empty());
  EXPECT_TRUE(squircle_edge_table(INFINITY, 2.0f).empty());
  EXPECT_TRUE(squircle_edge_table(4.0f, std::nanf("")).empty());
  EXPECT_TRUE(squircle_edge_table(4.0f, 0.0f).empty());
  EXPECT_TRUE(squircle_edge_table_cubic(0.5f).empty());
}

TEST(SquircleTable, FromOne) {
  // This table starts at step 1 instead of 0, so a zero or negative radius has no step to record.
  const SquircleFromOne zero = squircle_edge_table_from_one(0.0f, 3);
  EXPECT_EQ(zero.straight, 0u);
  EXPECT_TRUE(zero.entries.empty());
  EXPECT_TRUE(squircle_edge_table_from_one(-2.0f, 3).entries.empty());

  // Radius 3, exponent 2: steps 1 (g = 0.17), 2 (g = 0.76), 3 (g = 3, ends); reversed.
  const SquircleFromOne t = squircle_edge_table_from_one(3.0f, 2);
  ASSERT_EQ(t.entries.size(), 3u);
  // Reversal puts the ending step first: g = 3 has no fraction, giving inset 3 with full coverage
  // in the top byte.
  EXPECT_EQ(t.entries[0], 0xFF000003u);
  EXPECT_EQ(t.entries[1] & 0xFFFF, 0u);
  EXPECT_EQ(t.entries[2] & 0xFFFF, 0u);
  const float g1 = 3.0f - 3.0f * std::sqrt(1.0f - 1.0f / 9.0f);
  // g1 is 0.17, so the top byte is 256 * sqrt(0.83), truncated to 233. Step 1 comes last because
  // the order is reversed.
  EXPECT_EQ(t.entries[2] >> 24, static_cast<std::uint32_t>(256.0f * std::sqrt(1.0f - g1)));
  EXPECT_EQ(t.straight, 0u);

  // Radius 10.5, exponent 4: the walk ends at step 9, leaving a straight part of 1.
  const SquircleFromOne long_one = squircle_edge_table_from_one(10.5f, 4);
  // At step 8 x is still 9.47; at step 9 it is 8.65, so the walk ends there. The whole steps left
  // up to radius 10.5 make the straight part, 1.
  EXPECT_EQ(long_one.straight, 1u);
  EXPECT_FALSE(long_one.entries.empty());
}

TEST(SquircleFill, ZeroRadiiAreAPlainRectangle) {
  TestCanvas c(10, 8);
  fill_squircle(c.pixels, 10, 8, 2, 1, 7, 6, {0, 0, 0, 0}, 1.75f, SquircleColour::solid(kSolid));
  for (std::size_t y = 0; y < 8; ++y)
    for (std::size_t x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 7 && y >= 1 && y < 6;
      EXPECT_EQ(c.at(x, y), inside ? under_reference(0, 255, kSolid) : 0u) << x << "," << y;
    }
}

TEST(SquircleFill, CornersMirrorEachOther) {
  for (float n : {1.75f, 2.5f, 3.0f, 6.0f}) {
    TestCanvas c(50, 40);
    // The face leaves a margin of 5 on each side, so the mirrors 49 - x and 39 - y map it onto
    // itself: column 5 pairs with 44, row 5 with 34.
    fill_squircle(c.pixels, 50, 40, 5, 5, 45, 35, {9, 9, 9, 9}, n, SquircleColour::solid(kSolid));
    for (std::size_t y = 0; y < 40; ++y)
      for (std::size_t x = 0; x < 50; ++x) {
        ASSERT_EQ(c.at(x, y), c.at(49 - x, y)) << n << " " << x << "," << y;
        ASSERT_EQ(c.at(x, y), c.at(x, 39 - y)) << n << " " << x << "," << y;
      }
    // The corner itself is cut, the middle of each side is not.
    EXPECT_EQ(c.alpha(5, 5), 0u);
    EXPECT_EQ(c.alpha(25, 5), 255u);
    EXPECT_EQ(c.alpha(5, 20), 255u);
    // A square face's corner is symmetric about its diagonal too.
    TestCanvas sq(30, 30);
    // Swapping x and y tests that the two halves of a corner, on either side of its diagonal,
    // agree bit for bit.
    fill_squircle(sq.pixels, 30, 30, 0, 0, 30, 30, {12, 12, 12, 12}, n, SquircleColour::solid(kSolid));
    for (std::size_t y = 0; y < 30; ++y)
      for (std::size_t x = 0; x < 30; ++x) ASSERT_EQ(sq.at(x, y), sq.at(y, x)) << n << " " << x << "," << y;
  }
}

// The area of a w × h rectangle whose corners are superellipse quadrants of radius r.
double squircle_area(double w, double h, double r, double n) {
  constexpr int kSteps = 20000;
  double quadrant = 0;
  for (int i = 0; i < kSteps; ++i) {
    // Midpoints keep t strictly between 0 and 1, so the base of the root stays positive.
    const double t = (i + 0.5) / kSteps;
    quadrant += std::pow(1.0 - std::pow(t, n), 1.0 / n);
  }
  quadrant *= r * r / kSteps;
  // Each corner loses its r × r square less the quadrant. With exponent 2 the quadrant would be
  // 0.785 r², so a 100 × 40 face of radius 12 would lose about 124 of its 4000 pixels.
  return w * h - 4 * (r * r - quadrant);
}

TEST(SquircleFill, CoveredAreaMatchesTheSuperellipse) {
  struct Case {
    std::size_t w, h, r;
    float n;
  };
  for (const Case& k : {Case{100, 40, 12, 1.75f}, Case{100, 40, 20, 3.0f}, Case{160, 60, 25, 2.5f},
                        Case{200, 100, 40, 6.0f}, Case{120, 50, 18, 24.0f}}) {
    TestCanvas c(k.w, k.h);
    fill_squircle(c.pixels, k.w, k.h, 0, 0, static_cast<std::int64_t>(k.w), static_cast<std::int64_t>(k.h),
                  {k.r, k.r, k.r, k.r}, k.n, SquircleColour::solid(kSolid));
    const double want = squircle_area(static_cast<double>(k.w), static_cast<double>(k.h), static_cast<double>(k.r), k.n);
    // Coverage is counted in whole-pixel units, so it compares directly with the area. The
    // tolerance is relative: 2% of about 3813 for the 100 × 40 face of radius 20, or 76 pixels,
    // well under the 187 its corners remove.
    EXPECT_NEAR(c.coverage(), want, want * 0.02) << k.w << "x" << k.h << " r" << k.r << " n" << k.n;
  }
}

TEST(SquircleFill, BackingColourTurnsOnTheAntiDiagonal) {
  // 13 and 7 share no factor, so x / 13 + y / 7 is exactly 1 at no pixel of the face, and float
  // rounding cannot decide a tone.
  const std::size_t w = 13, h = 7;
  for (bool flipped : {false, true}) {
    const SquircleColour rule = flipped ? SquircleColour::backing_flipped() : SquircleColour::backing();
    const std::uint32_t upper = flipped ? 0xFFB7BFCAu : 0xFFD3CBCAu, lower = flipped ? 0xFFD3CBCAu : 0xFFB7BFCAu;
    TestCanvas c(w, h);
    fill_squircle(c.pixels, w, h, 0, 0, w, h, {0, 0, 0, 0}, 3.0f, rule);
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x) {
        const bool up = static_cast<float>(x) / w + static_cast<float>(y) / h <= 1.0f;
        ASSERT_EQ(c.at(x, y), under_reference(0, 255, up ? upper : lower)) << x << "," << y;
      }
    EXPECT_EQ(c.at(0, h - 1), under_reference(0, 255, upper));  // (H − 1) / H <= 1
    // 12/13 + 6/7 is about 1.78, beyond the line.
    EXPECT_EQ(c.at(w - 1, h - 1), under_reference(0, 255, lower));
    // Edge pixels of rounded corners take the same rule with their coverage.
    TestCanvas r(w, h);
    fill_squircle(r.pixels, w, h, 0, 0, w, h, {3, 3, 3, 3}, 1.75f, rule);
    for (std::uint32_t p : r.pixels) {
      if (p == 0) continue;
      const std::uint32_t a = p >> 24;
      // The pixel's own alpha serves as its coverage, so this proves that the colour is one of the
      // two tones, not which of them belongs at that place.
      EXPECT_TRUE(p == under_reference(0, a, upper) || p == under_reference(0, a, lower)) << std::hex << p;
    }
  }
}

// A face painted into a larger target at an offset, with the two-tone rule
// framed on it, equals the face painted alone into a target of its own size;
// a clip keeps exactly its part of that.
TEST(SquircleFill, FramedRuleAndClipMatchTheFaceAlone) {
  const std::size_t w = 17, h = 9;
  TestCanvas alone(w, h);
  // Face and target coincide here, so the rule needs no frame. The unequal radii make a mix-up of
  // neighbouring corners show.
  fill_squircle(alone.pixels, w, h, 0, 0, w, h, {4, 2, 4, 2}, 1.75f, SquircleColour::backing());
  for (std::int64_t ox : {-3, 0, 5}) {
    for (std::int64_t oy : {-2, 4}) {
      for (const std::optional<PixelRect>& clip : {std::optional<PixelRect>{}, std::optional<PixelRect>{PixelRect{4, 5, 11, 9}}}) {
        TestCanvas big(24, 16);
        fill_squircle(big.pixels, 24, 16, ox, oy, ox + static_cast<std::int64_t>(w), oy + static_cast<std::int64_t>(h),
                      {4, 2, 4, 2}, 1.75f, SquircleColour::backing().framed(ox, oy, w, h), clip);
        for (std::size_t y = 0; y < 16; ++y) {
          for (std::size_t x = 0; x < 24; ++x) {
            // The subtraction is signed because pixels left of or above the face must give
            // negative coordinates; unsigned ones would wrap to huge values.
            const std::int64_t fx = static_cast<std::int64_t>(x) - ox, fy = static_cast<std::int64_t>(y) - oy;
            const bool in_face = fx >= 0 && fy >= 0 && fx < static_cast<std::int64_t>(w) && fy < static_cast<std::int64_t>(h);
            const bool in_clip = !clip || (x >= clip->min_x && x < clip->max_x && y >= clip->min_y && y < clip->max_y);
            const std::uint32_t want = in_face && in_clip ? alone.at(static_cast<std::size_t>(fx), static_cast<std::size_t>(fy)) : 0;
            ASSERT_EQ(big.at(x, y), want) << ox << "," << oy << " clip=" << clip.has_value() << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(SquircleFill, StaysInsideItsFaceAndTheTarget) {
  // A face narrower than twice its radius, and faces hanging over the target's edges.
  TestCanvas c(30, 20);
  // The face is 6 wide with radii of 8, so opposite corners overlap and their insets could reach
  // past the far side.
  fill_squircle(c.pixels, 30, 20, 10, 2, 16, 18, {8, 8, 8, 8}, 1.75f, SquircleColour::solid(kSolid));
  for (std::size_t y = 0; y < 20; ++y) {
    for (std::size_t x = 0; x < 30; ++x) {
      if (x < 10 || x >= 16 || y < 2 || y >= 18) {
        ASSERT_EQ(c.at(x, y), 0u) << x << "," << y;
      }
    }
  }
  EXPECT_GT(c.coverage(), 0.0);

  TestCanvas over(20, 20);
  fill_squircle(over.pixels, 20, 20, -15, -15, 35, 35, {10, 10, 10, 10}, 2.5f, SquircleColour::solid(kSolid));
  // The corners, 10 pixels wide, end 5 pixels outside the target, so all 20 × 20 pixels are fully
  // covered.
  EXPECT_EQ(over.coverage(), 400.0);
  // A target whose buffer is smaller than its stated size is left alone.
  std::vector<std::uint32_t> small(10);
  // A 4 × 4 target needs 16 pixels and the buffer has 10, so the fill must return before its first
  // write.
  fill_squircle(small, 4, 4, 0, 0, 4, 4, {1, 1, 1, 1}, 2.0f, SquircleColour::solid(kSolid));
  EXPECT_EQ(small, std::vector<std::uint32_t>(10, 0));
}

}  // namespace
}  // namespace vimra::paint
