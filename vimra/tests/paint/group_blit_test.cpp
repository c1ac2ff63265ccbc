/*
 * Checks the group image blend by recomputing each result with group_reference, a plain
 * one-channel-at-a-time version of the rules for modes 0 to 7. The sweeping tests fill a
 * destination row and a source row, keep a copy of the destination because blit_group_image writes
 * in place, and compare pixel by pixel. The others use hand-computed numbers for placement,
 * clipping, refused arguments and rows long enough to be cut into chunks. Mode 0 takes the source
 * as premultiplied; the other modes take straight colour and weight it by the source alpha.
 */
#include "vimra/group/blit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "paint/paint_reference.hpp"

namespace vimra::group {
namespace {

using paint::PixelRect;
using paint::testing::pixel_of_alpha;

// Each mode's rule written out from the table, per pixel.
std::uint32_t group_reference(int mode, std::uint32_t d, std::uint32_t s) {
  const std::uint32_t da = d >> 24, sa = s >> 24;
  // The group goes beneath what is already painted, so an opaque destination pixel stays as it is
  // in every mode.
  if (da == 255) return d;
  auto ch = [](std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); };
  if (mode == 0) {
    // Counting from 256 gives k = 256 over an empty destination, so the source comes through bit
    // for bit. With da = 128 and sa = 255, k is 128 and the alpha becomes 128 + 127 = 255.
    const std::uint32_t k = 256 - da;
    std::uint32_t out = (da + ((sa * k) >> 8)) << 24;
    for (int shift : {16, 8, 0}) out |= (ch(d, shift) + ((ch(s, shift) * k) >> 8)) << shift;
    return out;
  }
  // w is at most 255 - da, so da + w fits its byte: da = 254 with sa = 255 gives w = 1.
  const std::uint32_t w = ((256 - da) * sa) >> 8;
  std::uint32_t out = (da + w) << 24;
  for (int shift : {16, 8, 0}) {
    // Signed, because sc + dc - 255 in mode 3 and sc - dc in mode 4 can go below zero before max
    // cuts them off.
    const int sc = ch(s, shift), dc = ch(d, shift);
    int b = 0;
    // The shift divides by 256, not 255, so the ends are slightly off: mode 1 turns two zeros into
    // 1 and mode 2 turns two 255s into 254. Mode 5 has to change formula above 128, since sc = 129
    // with dc = 255 would reach 256 in the first one.
    switch (mode) {
      case 1: b = 255 - (((255 - sc) * (255 - dc)) >> 8); break;
      case 2: b = (sc * dc) >> 8; break;
      case 3: b = std::max(0, sc + dc - 255); break;
      case 4: b = 255 - std::max(0, sc - dc); break;
      case 5: b = sc <= 128 ? (sc * 2 * dc) >> 8 : 255 - (((510 - 2 * dc) * (255 - sc)) >> 8); break;
      case 6: b = std::max(sc, dc); break;
      case 7: b = std::min(sc, dc); break;
    }
    // Stays within the byte only while dc is at most da, as in a premultiplied destination.
    out |= static_cast<std::uint32_t>(dc + ((b * static_cast<int>(w)) >> 8)) << shift;
  }
  return out;
}

TEST(GroupBlit, EveryModeMatchesItsRuleForEveryAlphaPair) {
  for (int mode = 0; mode < 8; ++mode) {
    for (std::uint32_t da = 0; da < 256; ++da) {
      for (std::uint32_t sa = 0; sa < 256; ++sa) {
        // Lengths run from 1 to 17, so the same rule is tried on very short rows as well as longer
        // ones.
        const std::size_t n = 1 + (da + sa * 3) % 17;
        std::vector<std::uint32_t> dst(n), src(n);
        for (std::size_t j = 0; j < n; ++j) {
          const std::uint32_t seed = da * 256 + sa + static_cast<std::uint32_t>(j) * 7919;
          dst[j] = pixel_of_alpha(da, seed);
          // Mode 0 takes premultiplied images; the others straight ones.
          src[j] = mode == 0 ? pixel_of_alpha(sa, seed + 1) : (sa << 24 | ((seed * 0x9E3779B1u) >> 8));
        }
        const std::vector<std::uint32_t> before = dst;
        blit_group_image(src, 0.0f, 0.0f, static_cast<float>(n), 1.0f, static_cast<std::uint8_t>(mode), dst, n, 1,
                         std::nullopt);
        for (std::size_t j = 0; j < n; ++j) {
          const std::uint32_t want = group_reference(mode, before[j], src[j]);
          ASSERT_EQ(dst[j], want) << "mode " << mode << " da " << da << " sa " << sa << " j " << j;
          // The single-pixel function must agree with the row blit, so a change to one has to be
          // made in the other.
          ASSERT_EQ(group_pixel(static_cast<std::uint8_t>(mode), before[j], src[j]), want);
        }
      }
    }
  }
}

// The normal mode over rows whose stretches are empty, opaque, mixed or held
// in straight (not premultiplied) form, each stretch longer or shorter than
// the blend's blocks and starting anywhere in them: every pixel as its rule.
TEST(GroupBlit, NormalModeOverEmptyOpaqueAndMixedStretches) {
  struct Stretch {
    const char* what;
    std::uint32_t (*pixel)(std::uint32_t seed);
  };
  // The last two kinds can hold channels larger than their alpha, which a premultiplied pixel
  // never does; the blend must still follow the reference bit for bit on them.
  const Stretch stretches[] = {
      {"empty", [](std::uint32_t) { return 0u; }},
      {"opaque", [](std::uint32_t seed) { return 0xFF000000u | (seed * 0x9E3779B1u) >> 8; }},
      {"premultiplied", [](std::uint32_t seed) { return pixel_of_alpha(seed % 256, seed); }},
      {"straight", [](std::uint32_t seed) { return seed * 0x9E3779B1u; }},
      {"colour without alpha", [](std::uint32_t seed) { return (seed * 0x9E3779B1u) >> 8; }},
  };
  for (const std::size_t run : {1u, 7u, 16u, 23u, 48u}) {
    std::vector<std::uint32_t> dst, src;
    std::vector<const char*> kind;
    for (std::uint32_t round = 0; round < 4; ++round) {
      for (const Stretch& st : stretches) {
        for (std::size_t j = 0; j < run; ++j) {
          // Taken before the push, so the seed follows the pixel's index and both rows use the
          // same one.
          const std::uint32_t seed = static_cast<std::uint32_t>(dst.size()) * 7919u + round;
          dst.push_back(st.pixel(seed));
          // Even rounds give a premultiplied source, odd rounds arbitrary bits. The shift by 3
          // keeps the source alpha from simply repeating the destination's seed % 256.
          src.push_back(round % 2 == 0 ? pixel_of_alpha((seed >> 3) % 256, seed + 1) : seed * 0x85EBCA6Bu);
          kind.push_back(st.what);
        }
      }
    }
    const std::vector<std::uint32_t> before = dst;
    const std::size_t n = dst.size();
    blit_group_image(src, 0.0f, 0.0f, static_cast<float>(n), 1.0f, 0, dst, n, 1, std::nullopt);
    for (std::size_t j = 0; j < n; ++j) {
      ASSERT_EQ(dst[j], group_reference(0, before[j], src[j])) << kind[j] << ", run " << run << ", pixel " << j;
    }
  }
}

TEST(GroupBlit, WorkedValues) {
  EXPECT_EQ(blended_channel(3, 200, 100), 45u);
  // Fixes the argument order as source, then destination: swapped, mode 4 would give 255 - 100 =
  // 155.
  EXPECT_EQ(blended_channel(4, 100, 200), 255u);

  // x = -10, w = 30: source columns 10..29 land on destination columns 0..19.
  std::vector<std::uint32_t> src(30 * 2);
  // Each source pixel carries its own index, so a wrong offset shows up as a wrong value and not
  // just a wrong shape.
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
  std::vector<std::uint32_t> dst(25 * 3, 0);
  blit_group_image(src, -10.0f, 1.0f, 30.0f, 2.0f, 0, dst, 25, 3, std::nullopt);
  for (std::size_t y = 0; y < 3; ++y) {
    for (std::size_t x = 0; x < 25; ++x) {
      const std::uint32_t want = (y >= 1 && x < 20) ? (0xFF000000u | static_cast<std::uint32_t>((y - 1) * 30 + x + 10)) : 0u;
      EXPECT_EQ(dst[y * 25 + x], want) << x << "," << y;
    }
  }
}

TEST(GroupBlit, ClipsRefusalsAndLongRows) {
  const std::vector<std::uint32_t> src(16, 0xFF000000u);
  // The source is opaque black and the destination starts at zero, so this count is the number of
  // pixels the blit reached.
  auto painted = [](const std::vector<std::uint32_t>& d) {
    return std::count(d.begin(), d.end(), 0xFF000000u);
  };
  struct Case {
    const char* what;
    float x, y, w, h;
    std::uint8_t mode;
    std::size_t src_len;
    std::optional<PixelRect> clip;
    long want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The counts are areas in an 8 × 8 buffer. The clip leaves columns 3..4 and rows 3..5, so 6
  // pixels; y = 6 leaves two rows of 4, and y = -3 leaves one. A source one pixel short is refused
  // as a whole, not painted in part.
  const Case cases[] = {
      {"whole image", 2, 2, 4, 4, 0, 16, std::nullopt, 16},
      {"clip", 2, 2, 4, 4, 0, 16, PixelRect{3, 3, 5, 10}, 6},
      {"clip past the buffer", 2, 2, 4, 4, 0, 16, PixelRect{0, 0, 100, 100}, 16},
      {"bottom edge", 2, 6, 4, 4, 0, 16, std::nullopt, 8},
      {"above the top", 2, -3, 4, 4, 0, 16, std::nullopt, 4},
      {"h zero", 2, 2, 4, 0, 0, 16, std::nullopt, 0},
      {"negative w", 2, 2, -4, 4, 0, 16, std::nullopt, 0},
      {"NaN position is 0", nan, nan, 4, 4, 0, 16, std::nullopt, 16},
      {"unknown mode", 2, 2, 4, 4, 8, 16, std::nullopt, 0},
      {"source too short", 2, 2, 4, 4, 0, 15, std::nullopt, 0},
      {"stated size past the pixels", 0, 0, 1e20f, 1e20f, 0, 16, std::nullopt, 0},
      {"far away", 1e20f, -1e20f, 4, 4, 0, 16, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> dst(8 * 8, 0);
    blit_group_image(std::span(src).first(c.src_len), c.x, c.y, c.w, c.h, c.mode, dst, 8, 8, c.clip);
    EXPECT_EQ(painted(dst), c.want) << c.what;
  }

  // A row longer than one 4096-pixel chunk is painted whole, chunks in parallel.
  const std::size_t wide = 4096 * 2 + 100;
  std::vector<std::uint32_t> long_src(wide * 2);
  // Blue stays at or below the alpha of 128, so these are valid premultiplied pixels, and over an
  // empty destination they must arrive unchanged.
  for (std::size_t i = 0; i < long_src.size(); ++i) long_src[i] = 0x80000000u | static_cast<std::uint32_t>(i & 0x7F);
  std::vector<std::uint32_t> dst(wide * 2, 0);
  blit_group_image(long_src, 0, 0, static_cast<float>(wide), 2, 0, dst, wide, 2, std::nullopt);
  EXPECT_EQ(dst, long_src);
}

}  // namespace
}  // namespace vimra::group
