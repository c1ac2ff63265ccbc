/*
 * Covers the last step from canvas to screen, where canvas pixels and a coverage mask become shown
 * pixels, and the in-place moves of a finished buffer. The kernel test compares finalize_span and
 * finalize_pixel with a plain reference. Later composite tests take finalize_pixel as their source
 * of expected values, so a failure in the kernel test should be looked at first. The scroll and
 * rotate tests fill buffers with their own indices, so a pixel's value tells where it came from.
 */
#include "vimra/paint/finalize.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "vimra/par/row_bands.hpp"

namespace vimra::paint {
namespace {

// Straight from the definition: coverage times alpha, channels uncomplemented
// and scaled by it (or by 256).
std::uint32_t reference(std::uint32_t p, std::uint32_t m, bool skip) {
  // Dividing by 256 and not 255 means full coverage of an opaque pixel gives 255 * 255 / 256 =
  // 254, never 255.
  const std::uint32_t a = (m * (p >> 24)) / 256;
  // A factor of 256 cancels the division below, so with skip the uncomplemented channel comes out
  // unscaled.
  const std::uint32_t k = skip ? 256 : a;
  std::uint32_t out = a << 24;
  for (int shift : {16, 8, 0}) out |= (((255 - ((p >> shift) & 0xFF)) * k) / 256) << shift;
  return out;
}

TEST(Finalize, EightWideKernelMatchesTheReferenceEverywhere) {
  // Every alpha × mask pair, each with a channel value sweeping 0..255 in a
  // different lane, in runs whose length is no multiple of 8.
  for (bool skip : {false, true}) {
    std::vector<std::uint32_t> src;
    std::vector<std::uint8_t> mask;
    for (std::uint32_t a = 0; a < 256; ++a)
      for (std::uint32_t m = 0; m < 256; ++m) {
        // The offsets 85 and 170 keep the three channels a third of the range apart, so swapped
        // lanes would show.
        const std::uint32_t c = (a * 7 + m * 13) & 0xFF;
        src.push_back(a << 24 | c << 16 | ((c + 85) & 0xFF) << 8 | ((c + 170) & 0xFF));
        mask.push_back(static_cast<std::uint8_t>(m));
      }
    // One pixel on top of the 65536 pairs gives 65537, which leaves a single pixel after the
    // groups of eight.
    src.push_back(0x12345678);
    mask.push_back(200);
    // The filler makes a pixel that the kernel skipped stand out.
    std::vector<std::uint32_t> out(src.size(), 0xDEADBEEF);
    finalize_span(src.data(), mask.data(), out.data(), src.size(), skip);
    for (std::size_t i = 0; i < src.size(); ++i) {
      ASSERT_EQ(out[i], reference(src[i], mask[i], skip)) << i << " skip " << skip;
      ASSERT_EQ(finalize_pixel(src[i], mask[i], skip), out[i]) << i;
    }
  }
}

TEST(Finalize, KnownPixels) {
  struct Case {
    std::uint32_t canvas;
    std::uint8_t mask;
    CompositeModes modes;
    std::uint32_t shown;
  };
  // The fourth case by hand: alpha is 255 * 128 / 256 = 127 (7F), and a channel is (255 - 64) *
  // 127 / 256 = 94 (5E). With show_alpha 1 the scaled alpha becomes an opaque grey: 128 * 200 /
  // 256 = 100 (64). With show_alpha 2 and with hitmask the uncomplemented colour appears opaque
  // whatever the mask says. Maximised raises only the alpha byte to FF; the channels keep their
  // FD.
  const Case cases[] = {
      {0xFF000000, 255, {}, 0xFEFDFDFD},
      {0xFF000000, 255, {.skip_premult = true}, 0xFEFFFFFF},
      {0xFF000000, 255, {.maximised = true}, 0xFFFDFDFD},
      {0x80404040, 255, {}, 0x7F5E5E5E},
      {0xFF13232C, 0, {}, 0x00000000},
      {0xC8000000, 128, {.show_alpha = 1}, 0xFF646464},
      {0x80112233, 0, {.show_alpha = 2}, 0xFFEEDDCC},
      {0x00112233, 10, {.hitmask = true}, 0xFFEEDDCC},
  };
  for (const Case& c : cases) {
    const std::uint32_t px[1] = {c.canvas};
    const std::uint8_t m[1] = {c.mask};
    std::vector<std::uint32_t> backing(1, 0x11111111);
    // The full flag is true here, so even the case with mask 0 overwrites the backing, with 0.
    composite({px, m, 1, 1, {0, 0, 1, 1}}, 0, 0, backing, 1, true, c.modes);
    EXPECT_EQ(backing[0], c.shown) << std::hex << c.canvas;
  }
}

TEST(Finalize, PartialRowWritesOnlyBetweenFullyCoveredPixels) {
  // Full coverage sits at columns 2, 3 and 5. The written run goes from the first to the last of
  // them and so takes in column 4, whose mask is only 90.
  const std::uint8_t mask[] = {0, 120, 255, 255, 90, 255, 30};
  const std::vector<std::uint32_t> src(7, 0xFF000000);
  for (bool tint : {false, true}) {
    std::vector<std::uint32_t> backing(7 * 2, 0x01020304);
    composite({src, mask, 7, 1, {0, 0, 7, 1}}, 0, 1, backing, 7, false, {.opaque_tint = tint});
    for (std::size_t x = 0; x < 7; ++x) {
      EXPECT_EQ(backing[x], 0x01020304u) << "row above untouched";
      const std::uint32_t written = finalize_pixel(0xFF000000, mask[x], false);
      // The tint adds 16 to the lowest byte and stops at 255. Column 2 goes from 253 to 255,
      // column 4 from 88 to 104.
      const std::uint32_t want = x < 2 || x > 5 ? 0x01020304u
                                 : tint ? (written & ~0xFFu) | std::min<std::uint32_t>(255, (written & 0xFF) + 16)
                                        : written;
      EXPECT_EQ(backing[7 + x], want) << x << " tint " << tint;
    }
  }
  // A row without a fully covered pixel stays as it was.
  const std::uint8_t none[] = {254, 254, 0};
  std::vector<std::uint32_t> backing(3, 7);
  composite({std::span(src).first(3), none, 3, 1, {0, 0, 3, 1}}, 0, 0, backing, 3, false, {});
  EXPECT_EQ(backing, std::vector<std::uint32_t>(3, 7));
}

TEST(Finalize, ClipsToBackingAndSource) {
  constexpr std::size_t kSw = 6, kSh = 5, kW = 8, kH = 6;
  std::vector<std::uint32_t> src(kSw * kSh);
  // The low byte counts up from 0 to 29 and stays distinct after finalizing, so a pixel taken from
  // a neighbour's place is caught.
  std::iota(src.begin(), src.end(), 0xFF000000u);
  // With full coverage throughout, the full and the partial mode must give the same picture.
  const std::vector<std::uint8_t> mask(kSw * kSh, 255);
  struct Case {
    PixelRect rect;
    int ox, oy;
  };
  // The cases at (-3, 0), (8, 0) and (0, -5) fall wholly outside the backing and must write
  // nothing. The 100 by 100 rectangle is larger than the source and must be cut to it.
  const Case cases[] = {
      {{0, 0, kSw, kSh}, 0, 0},     {{0, 0, kSw, kSh}, -3, -2},  {{0, 0, kSw, kSh}, 5, 4},
      {{1, 1, 4, 3}, 2, 1},         {{0, 0, 100, 100}, 1, 1},    {{0, 0, 3, 5}, -3, 0},
      {{0, 0, kSw, kSh}, 8, 0},     {{0, 0, kSw, kSh}, 0, -5},   {{2, 2, 2, 4}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rect << " at " << c.ox << "," << c.oy);
    for (bool full : {true, false}) {
      std::vector<std::uint32_t> backing(kW * kH, 5);
      composite({src, mask, kSw, kSh, c.rect}, c.ox, c.oy, backing, kW, full, {});
      for (std::size_t by = 0; by < kH; ++by)
        for (std::size_t bx = 0; bx < kW; ++bx) {
          // Signed arithmetic keeps places left of or above the source negative, where unsigned
          // values would wrap to huge indices.
          const long sx = static_cast<long>(bx) - c.ox, sy = static_cast<long>(by) - c.oy;
          const bool inside = sx >= 0 && sy >= 0 && sx < static_cast<long>(kSw) &&
                              sy < static_cast<long>(kSh) && sx >= static_cast<long>(c.rect.min_x) &&
                              sx < static_cast<long>(c.rect.max_x) && sy >= static_cast<long>(c.rect.min_y) &&
                              sy < static_cast<long>(c.rect.max_y);
          const std::uint32_t want =
              inside ? finalize_pixel(src[static_cast<std::size_t>(sy) * kSw + static_cast<std::size_t>(sx)], 255, false)
                     : 5u;
          ASSERT_EQ(backing[by * kW + bx], want) << bx << "," << by << " full " << full;
        }
    }
  }
}

TEST(Finalize, SameResultOnAnyThreadCount) {
  constexpr std::size_t kW = 301, kH = 97;
  std::vector<std::uint32_t> src(kW * kH);
  std::vector<std::uint8_t> mask(kW * kH);
  for (std::size_t i = 0; i < src.size(); ++i) {
    src[i] = static_cast<std::uint32_t>(i * 2654435761u);
    // A mask of 255 at least at every third pixel gives the partial mode a run to write in each
    // row.
    mask[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 255 : i * 31);
  }
  std::vector<std::uint32_t> one(kW * kH), many(kW * kH);
  for (bool full : {true, false}) {
    {
      // The limit ends with this block, so the second composite runs without it.
      par::ThreadLimit limit(1);
      composite({src, mask, kW, kH, {3, 2, kW, kH}}, 0, 0, one, kW, full, {.opaque_tint = true});
    }
    composite({src, mask, kW, kH, {3, 2, kW, kH}}, 0, 0, many, kW, full, {.opaque_tint = true});
    // Both buffers carry the full pass into the partial one, so the pixels that the partial pass
    // leaves alone are compared too.
    EXPECT_EQ(one, many);
  }
}

TEST(ScrollPixels, MovesRowsAndKeepsTheUncoveredBand) {
  constexpr std::size_t kW = 4, kH = 12;
  std::vector<std::uint32_t> start(kW * kH);
  std::iota(start.begin(), start.end(), 0u);
  // Region: columns 1..3, rows 1..11 (10 rows).
  struct Case {
    // Positive moves down: region row r takes row r - dy, so for dy = 3 row 3 comes from row 0.
    // Rows without a source inside the region keep their old pixels, and a shift of 10, the
    // region's whole height, moves nothing.
    int dy;
    std::vector<int> source_row;  // for region rows 0..9, -1 when kept
  };
  const Case cases[] = {
      {3, {-1, -1, -1, 0, 1, 2, 3, 4, 5, 6}},
      {-3, {3, 4, 5, 6, 7, 8, 9, -1, -1, -1}},
      {10, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {-10, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> buf = start;
    scroll_pixels(buf, kW, kH, 1, 1, 3, 11, c.dy);
    for (std::size_t y = 0; y < kH; ++y)
      for (std::size_t x = 0; x < kW; ++x) {
        // Outside the region a pixel is expected to stay. Inside, source_row counts from the
        // region's top, which is buffer row 1, hence the 1 added below.
        std::size_t from = y;
        if (x >= 1 && x < 3 && y >= 1 && y < 11 && c.source_row[y - 1] >= 0)
          from = 1 + static_cast<std::size_t>(c.source_row[y - 1]);
        ASSERT_EQ(buf[y * kW + x], start[from * kW + x]) << "dy " << c.dy << " at " << x << "," << y;
      }
  }
  // A region beyond the buffer is clamped to it.
  std::vector<std::uint32_t> buf = start;
  // Clamping leaves rows 10 and 11 of all four columns: row 11 takes row 10, and row 10 has no
  // source and stays.
  scroll_pixels(buf, kW, kH, 0, 10, 99, 99, 1);
  EXPECT_EQ(buf[11 * kW], start[10 * kW]);
  EXPECT_EQ(buf[10 * kW], start[10 * kW]);
}

TEST(RotatePixels, WrapsColumnsAndRows) {
  constexpr std::size_t kW = 1920, kH = 3;
  std::vector<std::uint32_t> start(kW * kH);
  std::iota(start.begin(), start.end(), 0u);
  // 1925 is one full width of 1920 plus 5, so both shifts must give the same picture.
  for (std::int64_t px : {5, 1925}) {
    std::vector<std::uint32_t> buf = start;
    rotate_pixels(buf, kW, kH, px, 0);
    for (std::size_t y = 0; y < kH; ++y)
      for (std::size_t x = 0; x < kW; ++x)
        ASSERT_EQ(buf[y * kW + (x + 5) % kW], start[y * kW + x]) << px;
  }
  std::vector<std::uint32_t> buf = start;
  rotate_pixels(buf, kW, kH, -2, -1);
  // Adding kH - 1 and kW - 2 stands for the shifts by -1 and -2 without going below zero in
  // unsigned arithmetic: row 0 lands on row 2, column 0 on column 1918.
  for (std::size_t y = 0; y < kH; ++y)
    for (std::size_t x = 0; x < kW; ++x)
      ASSERT_EQ(buf[((y + kH - 1) % kH) * kW + (x + kW - 2) % kW], start[y * kW + x]);
  buf = start;
  rotate_pixels(buf, kW, kH, 0, 4);  // 4 rows of 3: one down
  for (std::size_t y = 0; y < kH; ++y) EXPECT_EQ(buf[((y + 1) % kH) * kW], start[y * kW]);
}

}  // namespace
}  // namespace vimra::paint
