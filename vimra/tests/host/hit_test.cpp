// Hit ids: the allocator's two ways of handing out ids and their stops, the
// hit test over the mask, and the sprite blit that writes ids while it paints.

#include "vimra/host/hit.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <string>
#include <vector>

#include "paint/paint_reference.hpp"

namespace vimra::host {
namespace {

using paint::PixelRect;
using paint::testing::pixel_of_alpha;
using paint::testing::premul_under_reference;
using paint::testing::TestCanvas;

// Id 0 is never handed out: last() gives 0 while nothing is allocated, and the hit test below
// answers 0 for a miss. The loop takes 2 to 65534, so the next call gets the last 16-bit id and
// the one after must stop rather than wrap to 0.
TEST(HitIdAllocator, NextRunsToTheLastIdThenStops) {
  HitIdAllocator ids;
  EXPECT_EQ(ids.last(), 0);
  EXPECT_EQ(ids.next(), 1);
  for (int i = 2; i < 65535; ++i) ids.next();
  EXPECT_EQ(ids.next(), 65535);
  EXPECT_DEATH(ids.next(), "HitId allocator overflowed u16 .* more than 65 535 widgets registered");
}

TEST(HitIdAllocator, ReserveHandsOutASpan) {
  HitIdAllocator ids;
  for (int i = 0; i < 4; ++i) ids.next();
  // The return value is the first id of the span. With 4 ids taken, 256 more cover 5 to 260, so
  // last() is 260 and both ways of allocating go on from the same counter.
  EXPECT_EQ(ids.reserve(256), 5);
  EXPECT_EQ(ids.last(), 260);
  EXPECT_EQ(ids.next(), 261);
  EXPECT_EQ(ids.reserve(1), 262);
  EXPECT_EQ(ids.reserve(0), 263);  // an empty span moves nothing
  EXPECT_EQ(ids.next(), 263);
}

TEST(HitIdAllocator, ReserveStopsPastTheLastId) {
  HitIdAllocator ids;
  EXPECT_EQ(ids.reserve(65534), 1);
  EXPECT_EQ(ids.reserve(1), 65535);  // exactly to the end is fine
  HitIdAllocator other;
  other.reserve(100);
  // 100 + 65436 = 65536, one past the last id. A death test runs its statement in a child process,
  // so this allocator still stands at 100 for the next check.
  EXPECT_DEATH(other.reserve(65436), "hit-id space exhausted: more than 65 535 ids reserved");
  // Added to 100 in std::size_t, this count wraps round to 99, so a limit check on the plain sum
  // would let it through.
  EXPECT_DEATH(other.reserve(std::numeric_limits<std::size_t>::max()), "hit-id space exhausted");
}

TEST(HitMask, HitTest) {
  HitMask mask(4, 3);
  mask.at(0, 0) = 7;
  mask.at(3, 2) = 9;
  mask.at(0, 2) = 11;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x, y;
    HitId want;
  };
  // Fractions are cut towards zero, so -0.5 still lands in column 0 and finds 11, and NaN also
  // counts as column 0. Coordinates far outside miss instead of being clamped: y = -1e30 gives 0,
  // not the 7 stored at (0, 0).
  for (const Case& c : {Case{0, 0, 7}, Case{3.9f, 2.5f, 9}, Case{-1, 5, 0}, Case{-0.5f, 2, 11},
                        Case{4, 0, 0}, Case{3, 3, 0}, Case{1e30f, 0, 0}, Case{nan, 2, 11},
                        Case{0, -1e30f, 0}}) {
    EXPECT_EQ(mask.hit_at(c.x, c.y), c.want) << c.x << ", " << c.y;
  }
  mask.clear();
  EXPECT_EQ(mask.hit_at(3, 2), 0);
  // A default mask has no cells, so even (0, 0) must miss without reading any.
  EXPECT_EQ(HitMask().hit_at(0, 0), 0);
}

// A sprite whose every pixel differs, of alphas from 0 up; pixel (1, 1) opaque.
std::vector<std::uint32_t> test_sprite(std::size_t w, std::size_t h) {
  std::vector<std::uint32_t> s(w * h);
  for (std::size_t i = 0; i < s.size(); ++i) {
    // 53 is odd, so i * 53 modulo 256 does not repeat within 256 pixels: 0, 53, 106, 159, 212, 9
    // and so on.
    s[i] = pixel_of_alpha(static_cast<std::uint32_t>((i * 53) % 256), static_cast<std::uint32_t>(i));
  }
  // Needs a sprite of at least 2 × 2, otherwise the index is out of range or falls in another row.
  // At w = 4 it is index 5, whose alpha would have been 9.
  s[1 * w + 1] = 0xFF102030u;
  return s;
}

// The canvas as the blit must leave it: each sprite pixel placed at (x, y)
// within the clip under the canvas pixel there.
std::vector<std::uint32_t> expected_pixels(const std::vector<std::uint32_t>& before, std::size_t cw,
                                           std::size_t ch, const std::vector<std::uint32_t>& sprite,
                                           std::size_t w, std::size_t h, std::int64_t x, std::int64_t y,
                                           PixelRect clip) {
  std::vector<std::uint32_t> out = before;
  for (std::size_t i = 0; i < h; ++i) {
    for (std::size_t j = 0; j < w; ++j) {
      const std::int64_t px = x + static_cast<std::int64_t>(j), py = y + static_cast<std::int64_t>(i);
      // The bounds are checked on signed values, before the casts below, because a negative
      // position would become a huge std::size_t. This check is also needed when a clip reaches
      // past the canvas, as {2, 2, 4, 8} does on 6 rows.
      if (px < 0 || py < 0 || px >= static_cast<std::int64_t>(cw) || py >= static_cast<std::int64_t>(ch)) continue;
      const auto ux = static_cast<std::size_t>(px), uy = static_cast<std::size_t>(py);
      if (ux < clip.min_x || ux >= clip.max_x || uy < clip.min_y || uy >= clip.max_y) continue;
      out[uy * cw + ux] = premul_under_reference(out[uy * cw + ux], sprite[i * w + j]);
    }
  }
  return out;
}

TEST(BlitSpriteUnder, PlacementAndDamage) {
  constexpr std::size_t kW = 8, kH = 6;
  const std::vector<std::uint32_t> sprite = test_sprite(4, 3);
  struct Case {
    const char* name;
    std::int64_t x, y;
    std::optional<PixelRect> clip;
    PixelRect damage;  // after the blit, from an empty damage
  };
  // The damage is the sprite's rectangle cut by the canvas and the clip, with max exclusive. For
  // "clipped", (1, 1)-(5, 4) cut by (2, 2)-(4, 8) leaves (2, 2)-(4, 4). An empty cut must leave
  // the damage as it was.
  const Case cases[] = {
      {"inside", 2, 1, std::nullopt, {2, 1, 6, 4}},
      {"off the top-left", -2, -1, std::nullopt, {0, 0, 2, 2}},
      {"off the bottom-right", 6, 4, std::nullopt, {6, 4, 8, 6}},
      {"clipped", 1, 1, PixelRect{2, 2, 4, 8}, {2, 2, 4, 4}},
      {"wholly left", -4, 0, std::nullopt, {}},
      {"wholly below", 0, 6, std::nullopt, {}},
      {"outside the clip", 0, 0, PixelRect{5, 0, 8, 6}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestCanvas canvas(kW, kH);
    for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
      canvas.pixels[i] = pixel_of_alpha(static_cast<std::uint32_t>((i * 37) % 256), static_cast<std::uint32_t>(i));
    }
    const std::vector<std::uint32_t> before = canvas.pixels;
    // The mask is optional: with nullptr the blit still paints and records damage, and id 5 is
    // written nowhere.
    blit_sprite_under(sprite, 4, 3, c.x, c.y, canvas.view, nullptr, 5, c.clip);
    EXPECT_EQ(canvas.damage, c.damage);
    EXPECT_EQ(canvas.pixels, expected_pixels(before, kW, kH, sprite, 4, 3, c.x, c.y,
                                             c.clip.value_or(PixelRect{0, 0, kW, kH})));
  }
}

// The three calls are empty for different reasons: x = 9 is past the 8 columns, then the width is
// 0, then the height. The sprite is opaque, so any stray write would show in the coverage or the
// mask.
TEST(BlitSpriteUnder, OutsideLeavesAnExistingDamageAlone) {
  TestCanvas canvas(8, 6);
  canvas.damage = {1, 1, 2, 2};
  HitMask mask(8, 6);
  const std::vector<std::uint32_t> sprite(12, 0xFF000000u);
  blit_sprite_under(sprite, 4, 3, 9, 0, canvas.view, &mask, 5, std::nullopt);
  blit_sprite_under(sprite, 0, 3, 0, 0, canvas.view, &mask, 5, std::nullopt);
  blit_sprite_under(sprite, 4, 0, 0, 0, canvas.view, &mask, 5, std::nullopt);
  EXPECT_EQ(canvas.damage, (PixelRect{1, 1, 2, 2}));
  EXPECT_EQ(canvas.coverage(), 0);
  for (HitId id : mask.ids()) EXPECT_EQ(id, 0);
}

TEST(BlitSpriteUnder, OnlyOpaqueSpritePixelsWriteTheId) {
  TestCanvas canvas(4, 1);
  canvas.pixels = {0, 0, 0xFF445566u, 0xFF445566u};
  HitMask mask(4, 1);
  // Starting from 3 rather than 0 tells a cell left alone from one that was cleared.
  for (HitId& id : mask.ids()) id = 3;
  // alpha 254 over clear, opaque over clear, alpha 254 over opaque, opaque over opaque.
  const std::vector<std::uint32_t> sprite = {0xFE102030u, 0xFF102030u, 0xFE102030u, 0xFF102030u};
  blit_sprite_under(sprite, 4, 1, 0, 0, canvas.view, &mask, 9, std::nullopt);
  EXPECT_EQ(canvas.pixels, (std::vector<std::uint32_t>{0xFE102030u, 0xFF102030u, 0xFF445566u, 0xFF445566u}));
  // The id depends on the sprite's alpha alone. The last pixel is hidden behind an opaque canvas
  // pixel and changes no colour, yet its cell becomes 9, while alpha 254 over a clear pixel paints
  // but keeps the 3.
  EXPECT_EQ(std::vector<HitId>(mask.ids().begin(), mask.ids().end()), (std::vector<HitId>{3, 9, 3, 9}));
}

TEST(BlitSpriteUnder, WritesIdsOnlyInTheVisiblePart) {
  TestCanvas canvas(5, 4);
  HitMask mask(5, 4);
  const std::vector<std::uint32_t> sprite(9, 0xFF000000u);
  // The sprite covers columns -1 to 1 and rows 2 to 4. The canvas removes column -1 and row 4, and
  // the clip removes row 3, which leaves two cells in row 2.
  blit_sprite_under(sprite, 3, 3, -1, 2, canvas.view, &mask, 4, PixelRect{0, 0, 5, 3});
  for (std::size_t y = 0; y < 4; ++y) {
    for (std::size_t x = 0; x < 5; ++x) {
      EXPECT_EQ(mask.at(x, y), (x < 2 && y == 2) ? 4 : 0) << x << ", " << y;
    }
  }
}

TEST(BlitSpriteUnder, BrokenInvariantsStop) {
  TestCanvas canvas(4, 4);
  HitMask wrong(4, 3);
  const std::vector<std::uint32_t> sprite(4, 0xFF000000u);
  // Four pixels are enough for 2 × 2, so only the mask's missing row can stop this call. The next
  // one passes no mask, so only the sprite's size can: 3 × 2 needs six pixels.
  EXPECT_DEATH(blit_sprite_under(sprite, 2, 2, 0, 0, canvas.view, &wrong, 1, std::nullopt),
               "HitMask dimensions 4×3 don't match canvas 4×4");
  EXPECT_DEATH(blit_sprite_under(sprite, 3, 2, 0, 0, canvas.view, nullptr, 1, std::nullopt),
               "sprite smaller than w \\* h");
}

TEST(FillHitRect, ClampsToTheMask) {
  HitMask mask(4, 3);
  // Cut to 4 × 3, the rectangle (-2, 1)-(2, 9) keeps columns 0 and 1 of rows 1 and 2.
  fill_hit_rect(mask, -2, 1, 2, 9, 6);
  fill_hit_rect(mask, 3, 0, 1, 3, 8);  // empty
  const std::vector<HitId> want = {0, 0, 0, 0, 6, 6, 0, 0, 6, 6, 0, 0};
  EXPECT_EQ(std::vector<HitId>(mask.ids().begin(), mask.ids().end()), want);
}

// Each case fills with id 7 over a mask of 3s; the picture shows the mask
// afterwards row by row, '#' for 7 and '.' for 3.
TEST(FillHitRect, ClipsToTheCellsAndWritesWholeRuns) {
  struct Case {
    std::size_t w, h;
    std::int64_t x0, y0, x1, y1;
    std::vector<std::string> rows;
  } cases[] = {
      {4, 2, 4, 0, 9, 2, {"....", "...."}},                  // x0 at the width
      {4, 2, 0, 2, 4, 9, {"....", "...."}},                  // y0 at the height
      {4, 2, 2, 1, 99, 2, {"....", "..##"}},                 // straddles the right edge
      {4, 2, -5, -5, 1, 1, {"#...", "...."}},                // negative corners
      {4, 2, 3, 0, 1, 2, {"....", "...."}},                  // x0 past x1
      {17, 3, 0, 0, 17, 3, {std::string(17, '#'), std::string(17, '#'), std::string(17, '#')}},
      {17, 3, 1, 1, 17, 2, {std::string(17, '.'), "." + std::string(16, '#'), std::string(17, '.')}},
      {17, 3, 0, 2, 16, 3, {std::string(17, '.'), std::string(17, '.'), std::string(16, '#') + "."}},
      {17, 3, 2, 0, 3, 3, {"..#..............", "..#..............", "..#.............."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " (" << c.x0 << ", " << c.y0 << ")-(" << c.x1
                                      << ", " << c.y1 << ")");
    std::vector<HitId> cells(c.w * c.h, 3);
    fill_hit_rect(cells, c.w, c.h, c.x0, c.y0, c.x1, c.y1, 7);
    std::vector<std::string> rows;
    for (std::size_t y = 0; y < c.h; ++y) {
      std::string row;
      // A '?' stands for a value that is neither the fill nor the background, so a corrupted cell
      // cannot pass for either.
      for (std::size_t x = 0; x < c.w; ++x) row += cells[y * c.w + x] == 7 ? '#' : cells[y * c.w + x] == 3 ? '.' : '?';
      rows.push_back(row);
    }
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(FillHitRect, NeverWritesPastTheCellsItIsGiven) {
  // A mask said to be 17 x 3 but holding two rows and five cells: the third row
  // is not held whole and stays untouched, as does everything past the span.
  std::vector<HitId> storage(17 * 3, 3);
  // The span holds 39 cells: two full rows make 34, and cells 34 to 38 are inside the span but
  // belong to an incomplete row, so they keep their 3.
  fill_hit_rect(std::span<HitId>(storage).first(17 * 2 + 5), 17, 3, 0, 0, 17, 3, 7);
  for (std::size_t i = 0; i < storage.size(); ++i) EXPECT_EQ(storage[i], i < 34 ? 7 : 3) << i;
  // Dividing the span's length by the width cannot give a row count here, so the call has to
  // return without touching a cell.
  fill_hit_rect(std::span<HitId>(storage).first(0), 0, 3, 0, 0, 5, 3, 9);  // width 0
}

}  // namespace
}  // namespace vimra::host
