/*
 * Checks how the text renderer keeps glyph images and how it blends them onto a canvas. The list
 * tests build keys that differ in one field and images tagged with one byte, then read eviction
 * and recency from the order of the entries. The cache tests draw or look up real glyphs and watch
 * the rasteriser's byte and image counts. The composite tests run small images through
 * composite_glyph_image and compare the result with fixed pixels, then with reference_pixel, a
 * plain per-pixel model it must match to the bit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "text/composite_image.hpp"
#include "text/text_fixture.hpp"

namespace vimra::text {
namespace {

using testing::full_renderer;

TransformedKey key_of(std::uint16_t glyph) { return {FaceId{0}, glyph, 12.0f, {1, 0, 0, 1}}; }

GlyphImage image_of(std::uint8_t tag) {
  GlyphImage image;
  image.width = image.height = 1;
  image.data = {tag};
  return image;
}

// Lists glyph numbers from the front, the most recently used end, to the back, where entries are
// dropped.
std::vector<std::uint16_t> order(const TransformedGlyphList& list) {
  std::vector<std::uint16_t> out;
  for (const auto& e : list.entries()) out.push_back(e.key.glyph);
  return out;
}

TEST(TextTransformedList, HoldsAtMost1024DroppingTheLeastRecentlyUsed) {
  TransformedGlyphList list;
  // Tags wrap at 256, so glyph 256 carries tag 0 again; this test goes by keys alone. The 1025th
  // insert is one too many and pushes out glyph 0, the oldest.
  for (std::uint16_t g = 0; g < 1025; ++g) list.insert(key_of(g), image_of(std::uint8_t(g)));
  ASSERT_EQ(list.entries().size(), 1024u);
  EXPECT_EQ(list.find(key_of(0)), nullptr);
  EXPECT_NE(list.find(key_of(1)), nullptr);
  // Glyph 1 was last in the list, at index 1023, until the lookup above brought it here; without
  // that call the front would be glyph 1024.
  EXPECT_EQ(list.entries().front().key.glyph, 1);
}

TEST(TextTransformedList, FindMovesToTheFront) {
  TransformedGlyphList list;
  for (std::uint16_t g = 0; g < 6; ++g) list.insert(key_of(g), image_of(std::uint8_t(g)));
  EXPECT_EQ(order(list), (std::vector<std::uint16_t>{5, 4, 3, 2, 1, 0}));
  const GlyphImage* hit = list.find(key_of(4));  // index 1: swaps the first two
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->data[0], 4);
  EXPECT_EQ(order(list), (std::vector<std::uint16_t>{4, 5, 3, 2, 1, 0}));
  list.find(key_of(1));  // index 4: to the front, the first four back by one
  EXPECT_EQ(order(list), (std::vector<std::uint16_t>{1, 4, 5, 3, 2, 0}));
  list.find(key_of(1));  // index 0: nothing changes
  EXPECT_EQ(order(list), (std::vector<std::uint16_t>{1, 4, 5, 3, 2, 0}));
}

TEST(TextTransformedList, KeysCompareBitForBit) {
  TransformedKey a = key_of(3);
  TransformedKey b = a;
  EXPECT_TRUE(a.same(b));
  b.matrix[1] = -0.0f;  // equal as numbers, not as bits
  EXPECT_FALSE(a.same(b));
  b = a;
  b.face = FaceId{1};
  EXPECT_FALSE(a.same(b));
  b = a;
  // This is the next float above 12, since floats there lie about 0.00000095 apart, so even one
  // step in size makes another key.
  b.size = 12.000001f;
  EXPECT_FALSE(a.same(b));
}

TEST(TextImageCache, StaysWithinItsBoundAcrossManySizes) {
  EXPECT_EQ(GlyphRasteriser::kDefaultByteLimit, std::size_t{64} << 20);
  // 256 KiB, far under the 64 MiB default, so that the run over 2000 sizes from 8 to about 48 has
  // to drop images.
  const std::size_t bound = 256 << 10;
  TextRenderer r(bound);
  std::vector<std::uint32_t> pixels(200 * 100, 0);
  paint::PixelRect damage;
  paint::Canvas canvas(pixels, damage, 200, 100);
  TextStyle s;
  s.family = "Open Sans";
  s.colour = 0xFF000000;
  std::size_t most = 0;
  for (int i = 0; i < 2000; ++i) {
    s.size = 8.0f + 0.02f * float(i);  // zoom easing through continuous sizes
    r.draw(canvas, "Zoom 0123", s, std::nullopt, 4, 50);
    ASSERT_LE(r.rasteriser().cached_bytes(), bound) << i;
    most = std::max(most, r.rasteriser().cached_images());
  }
  EXPECT_LT(r.rasteriser().cached_images(), 2000u * 9);  // older sizes were let go
  EXPECT_GT(most, 100u);
}

TEST(TextImageCache, ReturnsTheSameImageForTheSameKey) {
  TextRenderer& r = full_renderer();
  auto layout = r.layout("g", Attrs{"Open Sans"}, {14, 17});
  const PhysicalGlyph p = layout->lines()[0].glyphs[0].physical(0.25f, 0);
  const GlyphImage* first = r.rasteriser().image(r.fonts().db(), p.key);
  ASSERT_NE(first, nullptr);
  // A copy of the bytes is needed: if both lookups return the same object, comparing through the
  // two pointers would compare it with itself.
  const auto copy = first->data;
  const std::size_t count = r.rasteriser().cached_images();
  const GlyphImage* again = r.rasteriser().image(r.fonts().db(), p.key);
  EXPECT_EQ(again->data, copy);
  EXPECT_EQ(r.rasteriser().cached_images(), count);
  // A face id the database does not hold yields null, not a blank image.
  EXPECT_EQ(r.rasteriser().image(r.fonts().db(), GlyphKey{FaceId{999}, 1, 0, 0, 0, 0}), nullptr);
}

TEST(TextImageCache, ColourGlyphsComeAsStraightRgbaScaledToTheSize) {
  TextRenderer& r = full_renderer();
  auto layout = r.layout("\U0001F600", Attrs{"Open Sans"}, {28, 34});
  const LayoutGlyph& g = layout->lines()[0].glyphs[0];
  const GlyphImage* image = r.rasteriser().image(r.fonts().db(), g.physical(0, 0).key);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->content, ImageContent::colour);
  // 28 × 136 / 109 is about 34.9, so widths from 32 to 37 pass.
  EXPECT_NEAR(double(image->width), 28 * 136.0 / 109, 3);  // the 109-pixel strike, scaled
  // Straight colour: an edge pixel of partial alpha keeps a full-strength channel.
  bool straight = false;
  for (std::size_t i = 0; i < image->data.size(); i += 4) {
    const auto* p = &image->data[i];
    // With premultiplied colour no channel could exceed its alpha, so one such pixel settles it.
    // Clear pixels and those of alpha 200 and up are passed over.
    if (p[3] > 0 && p[3] < 200 && std::max({p[0], p[1], p[2]}) > p[3]) straight = true;
  }
  EXPECT_TRUE(straight);
}

// One image pixel composited onto one canvas pixel.
std::uint32_t composite_one(std::vector<std::uint8_t> bytes, ImageContent content,
                            std::uint32_t colour, std::uint32_t canvas,
                            std::optional<std::uint8_t> mask_byte = std::nullopt) {
  GlyphImage image;
  image.width = image.height = 1;
  image.content = content;
  image.data = std::move(bytes);
  std::vector<std::uint32_t> pixels{canvas};
  std::optional<paint::AlphaMask> mask;
  if (mask_byte) mask = paint::AlphaMask::make({*mask_byte}, 1, 1).value();
  composite_glyph_image(image, 0, 0, ClipBounds{0, 0, 1, 1}, pixels, 1, colour,
                        mask ? &*mask : nullptr);
  return pixels[0];
}

TEST(TextComposite, PixelCases) {
  const auto mask = ImageContent::mask, colour = ImageContent::colour;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    ImageContent content;
    std::uint32_t colour, canvas;
    std::optional<std::uint8_t> mask_byte;
    std::uint32_t expected;
  };
  // Coverage, colour alpha and mask are multiplied and divided by 255 twice. For mask 128 that is
  // 255 × 255 × 128 / 65025 = 128, and channel 0x20 becomes 0x20 × 128 >> 8 = 0x10. With coverage
  // 1 and alpha 254 the quotient falls below 1 and the canvas stays as it was. Image colours are
  // inverted on the way to the canvas, hence red gives 00FEFE.
  const Case cases[] = {
      {"full coverage, opaque black", {255}, mask, 0xFF000000, 0, std::nullopt, 0xFF000000},
      {"under alpha 128", {255}, mask, 0xFF000000, 0x80000000, std::nullopt, 0xFF000000},
      {"s = 1, A = 255", {1}, mask, 0xFFFFFFFF, 0, std::nullopt, 0x01000000},
      {"s = 1, A = 254", {1}, mask, 0xFEFFFFFF, 0, std::nullopt, 0},
      {"zero coverage", {0}, mask, 0xFFFFFFFF, 0x10101010, std::nullopt, 0x10101010},
      {"opaque canvas", {255}, mask, 0xFF123456, 0xFF000000, std::nullopt, 0xFF000000},
      {"emoji red", {255, 0, 0, 255}, colour, 0xFF000000, 0, std::nullopt, 0xFF00FEFE},
      {"emoji alpha from the image",
       {0, 0, 0, 128},
       colour,
       0xFF000000,
       0,
       std::nullopt,
       0x807F7F7F},
      {"mask 0", {255}, mask, 0xFF204060, 0, std::uint8_t{0}, 0},
      {"mask 255", {255}, mask, 0xFF204060, 0, std::uint8_t{255}, 0xFF1F3F5F},
      {"no mask", {255}, mask, 0xFF204060, 0, std::nullopt, 0xFF1F3F5F},
      {"mask 128", {255}, mask, 0xFF204060, 0, std::uint8_t{128}, 0x80102030},
  };
  for (const Case& c : cases)
    EXPECT_EQ(composite_one(c.bytes, c.content, c.colour, c.canvas, c.mask_byte), c.expected)
        << c.what << std::hex << " got "
        << composite_one(c.bytes, c.content, c.colour, c.canvas, c.mask_byte);
}

TEST(TextComposite, GlyphOverTheClipsLeftEdgePaintsOnlyInside) {
  GlyphImage image;
  image.width = 4;
  image.height = 2;
  image.data.assign(8, 255);
  std::vector<std::uint32_t> pixels(16 * 4, 0);
  // The image spans columns 8 to 11 and rows 1 and 2, and the clip starts at column 10, so only
  // columns 10 and 11 may change.
  composite_glyph_image(image, 8, 1, ClipBounds{10, 0, 16, 4}, pixels, 16, 0xFF000000, nullptr);
  for (std::size_t y = 0; y < 4; ++y)
    for (std::size_t x = 0; x < 16; ++x)
      EXPECT_EQ(pixels[y * 16 + x], (x == 10 || x == 11) && (y == 1 || y == 2) ? 0xFF000000 : 0)
          << x << "," << y;
}

// The compositing rule pixel by pixel, written from its definition.
std::uint32_t reference_pixel(std::uint32_t d, const std::uint8_t* px, bool colour_image,
                              std::uint32_t colour, std::uint32_t m) {
  const std::uint32_t s = colour_image ? px[3] : px[0];
  const std::uint32_t p = s * (colour >> 24) * m;
  // In each of these cases w would come out as 0 and the sum below would give d back, so the early
  // return changes no result. For an opaque d, w = (1 × sa) >> 8 = 0, as sa is at most 255.
  if (s == 0 || p < 65025 || d > 0xFEFFFFFF) return d;
  // The existing pixel stays in front and the new colour fills only what its alpha leaves open.
  // With da = 128 and sa = 255, w = 128 × 255 >> 8 = 127 and the alpha reaches exactly 255; da + w
  // never passes it.
  const std::uint32_t sa = p / 65025, da = d >> 24, w = ((256 - da) * sa) >> 8;
  std::uint32_t out = (da + w) << 24;
  for (int c = 0; c < 3; ++c) {
    const int shift = 16 - 8 * c;
    // Colour images hold straight RGB, which is inverted to the canvas's form; the text colour
    // arrives in that form already.
    const std::uint32_t sc = colour_image ? 255u - px[c] : (colour >> shift) & 0xFF;
    out |= (((d >> shift) & 0xFF) + ((sc * w) >> 8)) << shift;
  }
  return out;
}

TEST(TextComposite, WideAndNarrowImagesMatchTheRuleAtEveryClip) {
  const std::size_t width = 700, height = 3;
  struct Case {
    std::uint32_t image_width;
    std::int64_t col0;
    std::int64_t clip_max_x;
    bool colour_image;
    bool masked;
    std::uint32_t colour;
  };
  const Case cases[] = {
      {600, 3, 601, false, false, 0xFF204060}, {600, 3, 700, false, true, 0xC8204060},
      {5, 0, 6, false, false, 0xFF000000},     {5, 690, 695, false, false, 0xFF000000},
      {7, 10, 700, true, false, 0xFF000000},   {300, 1, 299, true, true, 0x80FFFFFF},
      {255, 0, 700, false, false, 0x7F102030}, {3, 697, 700, true, false, 0xFF000000},
  };
  for (const Case& c : cases) {
    GlyphImage image;
    image.width = c.image_width;
    image.height = 2;
    image.content = c.colour_image ? ImageContent::colour : ImageContent::mask;
    const std::size_t stride = c.colour_image ? 4 : 1;
    image.data.resize(std::size_t{image.width} * image.height * stride);
    for (std::size_t i = 0; i < image.data.size(); ++i)
      image.data[i] = std::uint8_t(i * 37 % 7 == 0 ? 0 : i * 89 % 256);
    std::vector<std::uint32_t> pixels(width * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const std::uint32_t a = std::uint32_t(i * 53 % 256);
      // Channels stay at or below alpha, as the blend needs: it adds at most w to each channel and
      // exactly w to alpha, so no channel can carry into its neighbour.
      pixels[i] = a == 255 ? 0xFF000000 : a << 24 | (a / 2) << 16 | (a / 3) << 8 | a / 4;
    }
    std::vector<std::uint8_t> coverage(width * height);
    for (std::size_t i = 0; i < coverage.size(); ++i) coverage[i] = std::uint8_t(i * 101 % 256);
    auto mask = paint::AlphaMask::make(coverage, width, height).value();
    std::vector<std::uint32_t> expected = pixels;
    for (std::size_t j = 0; j < image.height; ++j)
      for (std::size_t i = 0; i < image.width; ++i) {
        const std::int64_t x = c.col0 + std::int64_t(i);
        // Only the right edge needs a test, as no case has a negative col0.
        if (x >= c.clip_max_x) continue;
        const std::size_t at = (j + 1) * width + std::size_t(x);
        expected[at] = reference_pixel(pixels[at], &image.data[(j * image.width + i) * stride],
                                       c.colour_image, c.colour, c.masked ? coverage[at] : 255);
      }
    composite_glyph_image(image, c.col0, 1, ClipBounds{0, 0, c.clip_max_x, 3}, pixels, width,
                          c.colour, c.masked ? &mask : nullptr);
    EXPECT_EQ(pixels, expected) << c.image_width << " at " << c.col0 << " clip " << c.clip_max_x;
  }
}

}  // namespace
}  // namespace vimra::text
