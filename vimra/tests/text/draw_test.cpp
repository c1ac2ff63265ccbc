/*
 * Draws and measures text through TextRenderer, then checks returned widths, damage rectangles and
 * exact pixels. Many cases share the renderer from full_renderer(), so they compare
 * layouts_built() with a value read just before; cases that depend on what a renderer already
 * holds build their own. A draw writes pixels and damage that TestCanvas owns, and the case reads
 * both back. Expected values come from measure(), from arithmetic on size and position, or from
 * FreeType called directly. The TextBytes cases draw into plain byte images instead, with one byte
 * per channel.
 */
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "text/text_fixture.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
namespace {

using testing::full_renderer;

// NaN makes both size <= 0 and size > 0 false, so a size check has to be written with it in mind;
// that is why it is tested beside zero and negative sizes.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The canvas works on the two members declared before it. Members are initialised in declaration
// order, so pixels and damage must stay above canvas or it would be built from objects that do not
// exist yet.
struct TestCanvas {
  TestCanvas(std::size_t w, std::size_t h) : pixels(w * h, 0), canvas(pixels, damage, w, h) {}
  std::vector<std::uint32_t> pixels;
  paint::PixelRect damage;
  paint::Canvas canvas;

  bool painted() const {
    return std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p != 0; });
  }
  // Columns and rows that hold painted pixels, as a rectangle.
  paint::PixelRect ink() const {
    // Starts inside out, with the minimums at the canvas size and the maximums at 0, so the first
    // painted pixel sets all four edges. The maximums are exclusive: one pixel at (3, 5) gives {3,
    // 5, 4, 6}. A blank canvas returns the inside-out rectangle, so check painted() first where
    // that matters.
    paint::PixelRect r{canvas.width(), canvas.height(), 0, 0};
    for (std::size_t y = 0; y < canvas.height(); ++y)
      for (std::size_t x = 0; x < canvas.width(); ++x)
        if (pixels[y * canvas.width() + x] != 0) {
          r.min_x = std::min(r.min_x, x), r.max_x = std::max(r.max_x, x + 1);
          r.min_y = std::min(r.min_y, y), r.max_y = std::max(r.max_y, y + 1);
        }
    return r;
  }
};

// Opaque black still counts as paint for painted() and ink(), because the alpha in the top byte
// makes the pixel non-zero. Fields not set here keep the defaults of TextStyle.
TextStyle style(float size, std::string_view family = "Open Sans") {
  TextStyle s;
  s.family = family;
  s.size = size;
  s.colour = 0xFF000000;
  return s;
}

TEST(TextMeasure, Cases) {
  TextRenderer& r = full_renderer();
  EXPECT_EQ(r.measure("", style(14)), 0.0f);
  const float one = r.measure("Label text", style(14));
  EXPECT_GT(one, 0.0f);
  // Stretch scales the width in direct proportion, so 0.5 gives exactly half.
  TextStyle narrow = style(14);
  narrow.stretch = 0.5f;
  EXPECT_FLOAT_EQ(r.measure("Label text", narrow), one / 2);
  EXPECT_FLOAT_EQ(r.measure("a\nbbbb", style(14)), r.measure("bbbb", style(14)));
  // Only lines whose baseline is inside twice the size count: the third is ignored.
  EXPECT_FLOAT_EQ(r.measure("a\nbb\nbbbbbbbbbbbb", style(14)), r.measure("bb", style(14)));
  // Slant and angle change how glyphs are drawn but not their advances, so the measured width
  // stays the same.
  TextStyle slanted = style(14);
  slanted.slant = 0.3f;
  slanted.angle = 1.0f;
  EXPECT_FLOAT_EQ(r.measure("Label text", slanted), one);
}

TEST(TextMeasure, ShortRunsAreMeasuredOncePerStyle) {
  // A renderer of its own, because the shared one may already remember "Wave" from another case
  // and the counts below would then depend on test order.
  TextRenderer fresh;
  for (const EmbeddedFace& face : embedded_faces_group_b()) fresh.add_face(face.bytes);
  TextStyle bold = style(14);
  bold.weight = 600;
  TextStyle wide = style(14);
  wide.stretch = 2;
  const float regular = fresh.measure("Wave", style(14));
  const float heavy = fresh.measure("Wave", bold);
  EXPECT_NE(regular, heavy) << "a weight is a style of its own";
  EXPECT_NE(regular, fresh.measure("Wave", style(15)));
  // Read after three styles have been measured. The next three calls must add nothing, including
  // the stretched one: its width is the remembered one times 2, so stretch does not need a layout
  // of its own.
  const auto built = fresh.layouts_built();
  EXPECT_EQ(fresh.measure("Wave", style(14)), regular);
  EXPECT_EQ(fresh.measure("Wave", bold), heavy);
  EXPECT_FLOAT_EQ(fresh.measure("Wave", wide), 2 * regular);
  EXPECT_EQ(fresh.layouts_built(), built) << "remembered";
  // Sixty characters are past the length that is remembered, so the two calls add two layouts.
  const std::string long_text(60, 'w');
  const float once = fresh.measure(long_text, style(14));
  EXPECT_EQ(fresh.measure(long_text, style(14)), once);
  EXPECT_EQ(fresh.layouts_built(), built + 2) << "a long run is laid out each time";
  // Adding a face can change which face a text resolves to, so remembered widths cannot be kept.
  // The width comes out equal here because "Open Sans" still resolves to the same face, but it
  // costs one more layout: 2 + 1 = 3.
  fresh.add_face(embedded_faces_group_b()[0].bytes);
  EXPECT_EQ(fresh.measure("Wave", style(14)), regular);
  EXPECT_EQ(fresh.layouts_built(), built + 3) << "a new face drops what was remembered";
}

TEST(TextMeasure, SizeThatCannotLayOutMeasuresZeroWithoutALayout) {
  TextRenderer& r = full_renderer();
  for (float size : {0.0f, -3.0f, kNaN, std::numeric_limits<float>::infinity()}) {
    // Read again for each size, so a failure names the size that built a layout.
    auto before = r.layouts_built();
    EXPECT_EQ(r.measure("text", style(size)), 0.0f) << size;
    EXPECT_EQ(r.layouts_built(), before) << size;
  }
}

TEST(TextDraw, GrowsTheDamageByTheFirstLinesBox) {
  TextRenderer& r = full_renderer();
  TestCanvas c(400, 120);
  const float w = r.draw(c.canvas, "Hello", style(10), std::nullopt, 100, 50);
  EXPECT_FLOAT_EQ(w, r.measure("Hello", style(10)));
  // The line box is 1.2 × 10 = 12 high and centred on y = 50, hence rows 44 to 56. The right edge
  // is 100 + w with its fraction cut off.
  EXPECT_EQ(c.damage, (paint::PixelRect{100, 44, std::size_t(100 + w), 56}));
  const paint::PixelRect ink = c.ink();
  EXPECT_GE(ink.min_x, 100u);
  EXPECT_GE(ink.min_y, 44u);
  EXPECT_LE(ink.max_y, 56u);
}

TEST(TextDraw, EmptyTextOrUnusableSizePaintsNothing) {
  TextRenderer& r = full_renderer();
  TestCanvas c(100, 50);
  // A non-empty starting rectangle shows that damage is left alone, not merely reset to empty or
  // grown from nothing.
  c.damage = {5, 5, 10, 10};
  EXPECT_EQ(r.draw(c.canvas, "", style(12), std::nullopt, 10, 20), 0.0f);
  for (float size : {0.0f, -1.0f, kNaN}) {
    auto before = r.layouts_built();
    EXPECT_EQ(r.draw(c.canvas, "text", style(size), std::nullopt, 10, 20), 0.0f);
    r.draw_block(c.canvas, "text", style(size), std::nullopt, 10, 20);
    r.draw_run(c.canvas, "text", style(size), std::nullopt, 10, 20);
    EXPECT_EQ(r.layouts_built(), before);
  }
  EXPECT_FALSE(c.painted());
  EXPECT_EQ(c.damage, (paint::PixelRect{5, 5, 10, 10}));
}

TEST(TextDraw, ClipThatMissesSkipsTheLayout) {
  TextRenderer& r = full_renderer();
  TestCanvas c(800, 300);
  // Rows 100 to 199. At size 20 the line box is 24 high, so y = 30 covers 18 to 42, above the
  // clip, and y = 260 covers 248 to 272, below it. The empty clip must be turned away as well.
  const paint::PixelRect clip{0, 100, 800, 200};
  auto before = r.layouts_built();
  EXPECT_EQ(r.draw(c.canvas, "Scrolled away", style(20), clip, 10, 30), 0.0f);
  EXPECT_EQ(r.draw(c.canvas, "Scrolled away", style(20), paint::PixelRect{0, 0, 0, 0}, 10, 30),
            0.0f);
  EXPECT_EQ(r.draw(c.canvas, "Scrolled away", style(20), clip, 10, 260), 0.0f);
  EXPECT_EQ(r.layouts_built(), before);
  EXPECT_FALSE(c.painted());

  // At y = 95 the box covers rows 83 to 107 and crosses the clip's top edge, so one layout is
  // built. The descenders of g and y help to put ink below row 100, while the ink check proves
  // that nothing above it was painted.
  EXPECT_GT(r.draw(c.canvas, "Scrolled gy", style(20), clip, 10, 95), 0.0f);
  EXPECT_EQ(r.layouts_built(), before + 1);
  EXPECT_TRUE(c.painted());
  EXPECT_GE(c.ink().min_y, 100u);
}

TEST(TextDraw, BlockEndsAtXAndRunCentresOnIt) {
  TextRenderer& r = full_renderer();
  const float w = r.measure("Aligned", style(16));
  TestCanvas block(600, 100);
  // Here x is the right edge of the text, so the box runs from 300 - w to 300. The ink may pass it
  // by one pixel.
  r.draw_block(block.canvas, "Aligned", style(16), std::nullopt, 300, 50);
  EXPECT_EQ(block.damage.max_x, 300u);
  EXPECT_EQ(block.damage.min_x, std::size_t(300 - w));
  EXPECT_LE(block.ink().max_x, 301u);
  // A second canvas, because damage grows from draw to draw and the first box would be merged into
  // this one.
  TestCanvas run(600, 100);
  r.draw_run(run.canvas, "Aligned", style(16), std::nullopt, 300, 50);
  EXPECT_EQ(run.damage.min_x, std::size_t(300 - w / 2));
  EXPECT_EQ(run.damage.max_x, std::size_t(300 + w / 2));
  const paint::PixelRect ink = run.ink();
  // The advance box is centred, not the ink, and the space beside the first and last letters can
  // differ; hence the tolerance of 2 pixels.
  EXPECT_NEAR((double(ink.min_x) + double(ink.max_x)) / 2, 300.0, 2.0);
}

// FreeType's own rendering of one glyph, made here with the same size and subpixel offset,
// composited at the expected pixel with the compositing formula.
TEST(TextDraw, GlyphEqualsFreeTypesRendering) {
  TextRenderer& r = full_renderer();
  const float size = 14, x = 20.5f, y = 30;
  const std::uint32_t colour = 0xC8305070;  // alpha 200
  TextStyle s = style(size);
  s.colour = colour;
  TestCanvas drawn(64, 64);
  r.draw(drawn.canvas, "a", s, std::nullopt, x, y);

  const auto bytes = embedded_faces_group_a()[0].bytes;  // Open Sans Regular
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Memory_Face(lib, bytes.data(), FT_Long(bytes.size()), 0, &face), 0);
  // FreeType takes sizes in 1/64 point, so 14 becomes 896; at 72 dpi one point is one pixel.
  ASSERT_EQ(FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64), 72, 72), 0);
  FT_Vector delta{32, 0};  // x = 20.5: pixel 20, bin 2 (half a pixel)
  // The shift is in 1/64 pixel and is applied as the glyph loads, so it has to be set before
  // FT_Load_Glyph.
  FT_Set_Transform(face, nullptr, &delta);
  ASSERT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, 'a'), FT_LOAD_DEFAULT | FT_LOAD_COLOR), 0);
  ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
  const FT_Bitmap& bm = face->glyph->bitmap;
  ASSERT_EQ(bm.pixel_mode, FT_PIXEL_MODE_GRAY);
  // Baseline: the face's extent centred in a line of 1.2 × size.
  const float scale = size / float(face->units_per_EM);
  // FreeType gives the descender as a negative number below the baseline, so it is negated to get
  // a height.
  const float ascent = float(face->ascender) * scale, descent = float(-face->descender) * scale;
  const float lh = 1.2f * size;
  const float baseline = (lh - (ascent + descent)) / 2 + ascent;
  const int col0 = 20 + face->glyph->bitmap_left;
  // The top of the line and the baseline are truncated separately. Here y - lh / 2 is 30 - 8.4 =
  // 21.6, which gives 21; truncating the sum instead could land one row lower. bitmap_top counts
  // upwards from the baseline, so it is subtracted.
  const int row0 =
      int(std::trunc(y - lh / 2)) + int(std::trunc(baseline)) - face->glyph->bitmap_top;

  std::vector<std::uint32_t> expected(64 * 64, 0);
  for (unsigned int j = 0; j < bm.rows; ++j)
    for (unsigned int i = 0; i < bm.width; ++i) {
      // Rows are pitch bytes apart, which may be more than the width.
      const std::uint32_t sv = bm.buffer[j * bm.pitch + i];
      // Coverage times alpha, with 65025 = 255 × 255. Full coverage gives 200; coverage 1 gives
      // 51000 / 65025 = 0 and leaves the pixel untouched.
      const std::uint32_t sa = sv * 200 * 255 / 65025;
      if (sa == 0) continue;
      const std::uint32_t w = (256 * sa) >> 8;  // under a transparent pixel
      // Colour is stored multiplied by alpha. At full coverage w is 200, so red 0x30 becomes 48 ×
      // 200 >> 8 = 37.
      auto ch = [&](int shift) { return (((colour >> shift) & 0xFF) * w >> 8) << shift; };
      expected[(row0 + j) * 64 + col0 + i] = w << 24 | ch(16) | ch(8) | ch(0);
    }
  // bm refers to memory of the face's glyph slot, so the face is released only after the loop, and
  // the library after the face.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  EXPECT_TRUE(drawn.painted());
  EXPECT_EQ(drawn.pixels, expected);
}

TEST(TextDraw, ColourEmojiKeepsItsColours) {
  TextRenderer& r = full_renderer();
  TestCanvas c(80, 80);
  TextStyle s = style(40);
  s.colour = 0xFF000000;
  r.draw(c.canvas, "\U0001F600", s, std::nullopt, 10, 40);  // grinning face: yellow
  int yellow = 0;
  for (std::uint32_t p : c.pixels) {
    if (p >> 24 != 255) continue;
    // Channels are read as their distance from 255: a stored red of 10 counts as 245.
    // Half-transparent edge pixels are skipped above, since their channels are scaled by alpha.
    const std::uint32_t red = 255 - ((p >> 16) & 0xFF), green = 255 - ((p >> 8) & 0xFF),
                        blue = 255 - (p & 0xFF);
    if (red > 200 && green > 150 && blue < 100) ++yellow;
  }
  EXPECT_GT(yellow, 100);
}

TEST(TextDraw, MaskScalesTheText) {
  TextRenderer& r = full_renderer();
  std::vector<std::uint8_t> half(200 * 60, 255);
  for (std::size_t y = 0; y < 60; ++y)
    for (std::size_t x = 0; x < 100; ++x) half[y * 200 + x] = 0;  // left half hidden
  auto mask = paint::AlphaMask::make(half, 200, 60);
  ASSERT_TRUE(mask);
  TestCanvas masked(200, 60), plain(200, 60);
  // Long enough to cross column 100, so both halves of the mask meet ink. Mask value 0 must leave
  // the pixel at 0, and 255 must give exactly the unmasked pixel, with no rounding loss.
  const std::string text = "MMMMMMMMMMMMMMMMMMMM";
  r.draw(masked.canvas, text, style(14), std::nullopt, 10, 30, &*mask);
  r.draw(plain.canvas, text, style(14), std::nullopt, 10, 30);
  for (std::size_t y = 0; y < 60; ++y)
    for (std::size_t x = 0; x < 200; ++x)
      EXPECT_EQ(masked.pixels[y * 200 + x], x < 100 ? 0u : plain.pixels[y * 200 + x]);
}

TEST(TextDraw, SlantedTextUsesTheTransformedList) {
  // A new renderer, so that its list of transformed glyphs starts empty and the counts below are
  // exact.
  TextRenderer r;
  TestCanvas c(100, 60);
  TextStyle s = style(20);
  s.slant = 0.25f;
  r.draw(c.canvas, "l", s, std::nullopt, 10, 30);
  ASSERT_EQ(r.transformed_glyphs().entries().size(), 1u);
  const GlyphMatrix m = r.transformed_glyphs().entries()[0].key.matrix;
  EXPECT_EQ(m, (GlyphMatrix{1, 0.25f, 0, 1}));
  // The stem leans right: its top row's ink starts right of its bottom row's.
  const paint::PixelRect ink = c.ink();
  // Finds the first pixel of a row that is more than half opaque, which passes over soft edges. A
  // row without one gives 100, the canvas width.
  auto first_in_row = [&](std::size_t y) {
    for (std::size_t x = 0; x < 100; ++x)
      if (c.pixels[y * 100 + x] >> 24 > 128) return x;
    return std::size_t{100};
  };
  // One row in from both ends, because the outermost rows may be too faint; max_y is exclusive, so
  // max_y - 2 is the row above the last.
  EXPECT_GT(first_in_row(ink.min_y + 1), first_in_row(ink.max_y - 2));
  // Drawn again, the image comes from the list.
  r.draw(c.canvas, "l", s, std::nullopt, 10, 30);
  EXPECT_EQ(r.transformed_glyphs().entries().size(), 1u);
}

TEST(TextDraw, AngleSnapping) {
  auto rotation = [](float angle) {
    return Affine{std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0};
  };
  // Valid with zero slant, since slant is stored in m[1] too and would read as an angle.
  auto angle_of = [](const GlyphMatrix& m) { return std::atan2(m[1], m[0]); };
  // Angles go down to a multiple of 2π / 32, about 0.196, rather than to the nearest: 0.1 becomes
  // 0 although it is past half a step, 0.2 becomes one step, and -0.1 becomes minus one. A first
  // argument of 0 or NaN gives no rotation at all.
  EXPECT_NEAR(angle_of(snapped_glyph_matrix(10, rotation(0.1f), 0)), 0.0, 1e-6);
  EXPECT_NEAR(angle_of(snapped_glyph_matrix(10, rotation(0.2f), 0)), 2 * M_PI / 32, 1e-6);
  EXPECT_NEAR(angle_of(snapped_glyph_matrix(10, rotation(-0.1f), 0)), -2 * M_PI / 32, 1e-6);
  EXPECT_NEAR(angle_of(snapped_glyph_matrix(0, rotation(0.7f), 0)), 0.0, 1e-6);
  EXPECT_NEAR(angle_of(snapped_glyph_matrix(kNaN, rotation(0.7f), 0)), 0.0, 1e-6);
  const GlyphMatrix slanted = snapped_glyph_matrix(10, Affine{}, 0.25f);
  EXPECT_EQ(slanted, (GlyphMatrix{1, 0.25f, 0, 1}));
}

TEST(TextBytes, DrawFittedGivesTheBlendOfItsColour) {
  TextRenderer& r = full_renderer();
  std::vector<std::uint8_t> image(120 * 60, 0);
  r.draw_fitted(image, 120, 60, "IIII", 5, 30, 40, 400, {176});
  const auto top = *std::max_element(image.begin(), image.end());
  EXPECT_EQ(top, 175);  // (176 × 255) >> 8 at full coverage
  EXPECT_GT(std::count(image.begin(), image.end(), 175), 50);
}

TEST(TextBytes, WordmarkNeverQuiteReachesItsColour) {
  TextRenderer& r = full_renderer();
  std::vector<std::uint8_t> image(300 * 100, 0);
  draw_logo_wordmark(r, image, 300, 100, {255}, 150, 50, 48);
  // Full coverage gives (255 × 255) >> 8 = 254. Drawing again on top must not raise it, while
  // partly covered edge pixels may climb to 254, so the count can only be at least as high.
  EXPECT_EQ(*std::max_element(image.begin(), image.end()), 254);
  const auto full = std::count(image.begin(), image.end(), 254);
  EXPECT_GT(full, 100);
  draw_logo_wordmark(r, image, 300, 100, {255}, 150, 50, 48);
  EXPECT_EQ(*std::max_element(image.begin(), image.end()), 254);
  EXPECT_GE(std::count(image.begin(), image.end(), 254), full);
  // Centred on x = 150.
  std::size_t left = 300, right = 0;
  for (std::size_t y = 0; y < 100; ++y)
    for (std::size_t x = 0; x < 300; ++x)
      if (image[y * 300 + x]) left = std::min(left, x), right = std::max(right, x + 1);
  EXPECT_NEAR((double(left) + double(right)) / 2, 150.0, 3.0);
}

TEST(TextBytes, PixelsOutsideTheImageAreSkippedAndChannelsBeyondThreeTakeTheColour) {
  TextRenderer& r = full_renderer();
  std::vector<std::uint8_t> image(40 * 20 * 4, 0);
  // Starting at x = -6 puts part of the text left of the image. Four colour values mean four bytes
  // per pixel, so the fourth channel sits at offset 3.
  r.draw_fitted(image, 40, 20, "WWW\U0001F600", -6, 18, 24, 400, {10, 20, 30, 200});
  bool any = false;
  for (std::size_t i = 0; i < image.size(); i += 4) any |= image[i + 3] != 0;
  EXPECT_TRUE(any);
  // Filled with 7 so that even a written zero would show.
  std::vector<std::uint8_t> none(8 * 8, 7);
  r.draw_fitted(none, 8, 8, "W", 0, 4, 12, 400, {});  // N = 0 draws nothing
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](std::uint8_t b) { return b == 7; }));
  r.draw_fitted(none, 8, 8, "W", 0, 4, 0, 400, {255});  // size 0 draws nothing
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](std::uint8_t b) { return b == 7; }));
}

}  // namespace
}  // namespace vimra::text
