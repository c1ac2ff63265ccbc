// The call screen's wave field and video frames painted into a 1920 × 1080
// canvas: which pixels change, their colours, the checks of a peer's frame,
// the damage, identical rows on 1 and 8 pool threads, and the small picture in
// front of the main one.

#include <gtest/gtest.h>

#include <vector>

#include "canvas_testing.hpp"
#include "qorvat/ui/qorvat_app/render/colours/chroma.hpp"
#include "qorvat/ui/qorvat_app/wave_field/video_frame.hpp"
#include "qorvat/ui/qorvat_app/wave_field/wave_field.hpp"
#include "vimra/par/row_bands.hpp"

namespace qorvat::ui {
namespace {

constexpr std::size_t kFieldW = testing::TestCanvas::kWidth, kFieldH = testing::TestCanvas::kHeight;
using FieldBoard = testing::TestCanvas;

// A field over `box` whose every row spans the whole box; positions from `pos`.
template <class Pos>
WaveFieldGeometry field_over(FieldBox box, Pos pos) {
  // The maps hold box.width values per row, row after row, so a value's index is k · width + x
  // with x and k counted from the box's corner. The spans instead hold canvas columns, with the
  // end exclusive.
  WaveFieldGeometry g;
  g.box = box;
  for (std::size_t k = 0; k < box.height; ++k) {
    g.spans.emplace_back(static_cast<std::uint32_t>(box.left), static_cast<std::uint32_t>(box.left + box.width));
    for (std::size_t x = 0; x < box.width; ++x) {
      const auto [a, b] = pos(x, k);
      g.map_a.push_back(a);
      g.map_b.push_back(b);
    }
  }
  return g;
}

// With the same colour in each entry, the position on the strip no longer affects the result.
StripPair uniform(StripRgb first, StripRgb second) {
  return {ColourStrip(kStripLength, first), ColourStrip(kStripLength, second)};
}

// Places a pixel at entry 0 of both strips.
std::pair<std::uint16_t, std::uint16_t> at_zero(std::size_t, std::size_t) { return {0, 0}; }

// The field is painted when the current box equals the geometry's box and the strips have full
// length. A box one pixel wider, one pixel further right, or a strip one entry short must leave
// the canvas untouched.
TEST(WaveField, PaintsOnlyForItsOwnBoxAndWholeStrips) {
  const FieldBox box{100, 50, 40, 30};
  const WaveFieldGeometry g = field_over(box, at_zero);
  const StripPair strips = uniform({1000, 0, 0}, {0, 0, 0});
  struct Case {
    FieldBox current;
    std::size_t first_len;
    bool painted;
  };
  const Case cases[] = {
      {box, kStripLength, true},
      {{100, 50, 41, 30}, kStripLength, false},
      {{101, 50, 40, 30}, kStripLength, false},
      {box, kStripLength - 1, false},
  };
  for (const Case& c : cases) {
    FieldBoard board;
    StripPair s = strips;
    // Shortens the first strip alone; the second keeps its full length.
    s.first.resize(c.first_len);
    EXPECT_EQ(paint_wave_field(board.canvas, g, c.current, s, kFieldCap), c.painted);
    EXPECT_EQ(board.at(110, 60) != 0, c.painted);
    // One column left of the box, then one row above it: neither may change even when the field is
    // painted.
    EXPECT_EQ(board.at(99, 60), 0u);
    EXPECT_EQ(board.at(110, 49), 0u);
  }
  FieldBoard board;
  // The box still matches here, so the refusal must come from the sizes of the spans and maps.
  WaveFieldGeometry none = g;
  none.spans.clear();
  none.map_a.clear();
  EXPECT_FALSE(paint_wave_field(board.canvas, none, box, strips, kFieldCap)) << "maps that do not cover the box";
}

TEST(WaveField, ColoursAddInterpolateAndCap) {
  const auto& t = encoding_table();
  const FieldBox box{0, 0, 4, 1};
  // Column 0 sits at entry 0 of both strips; column 1 half way to entry 1 of
  // the first; column 2 at black; column 3 at entry 0 again.
  StripPair strips = uniform({0, 0, 0}, {0, 0, 0});
  strips.first[0] = {1000, 2000, 0};
  strips.first[1] = {3000, 0, 0};
  strips.second[0] = {500, 4095, 0};
  // A position has the strip entry in its high bits and the fraction in its low 8 bits: 0x0080 is
  // half way from entry 0 to entry 1, and 0x0500 is exactly entry 5, which is black here.
  const WaveFieldGeometry g = field_over(box, [](std::size_t x, std::size_t) -> std::pair<std::uint16_t, std::uint16_t> {
    if (x == 0 || x == 3) return {0, 0};
    if (x == 1) return {0x0080, 0x0500};
    return {0x0500, 0x0600};
  });
  FieldBoard board;
  board.at(3, 0) = 0xFF123456u;  // opaque: already drawn
  ASSERT_TRUE(paint_wave_field(board.canvas, g, box, strips, kFieldCap));
  // The canvas keeps channels inverted and premultiplied. Alpha is the encoded value of the
  // brightest channel, and each channel stores alpha minus its own encoded value, so the brightest
  // one stores 0.
  const auto premultiplied = [&](std::uint32_t r, std::uint32_t gr, std::uint32_t b) {
    const std::uint32_t a = t[std::max({r, gr, b})];
    return a << 24 | (a - t[r]) << 16 | (a - t[gr]) << 8 | (a - t[b]);
  };
  // Entry 0 + entry 0: green 2000 + 4095 is capped at 4095.
  EXPECT_EQ(board.at(0, 0), premultiplied(1500, 4095, 0));
  // Half way: (1000 · 128 + 3000 · 128) >> 8 = 2000, (2000 · 128) >> 8 = 1000.
  EXPECT_EQ(board.at(1, 0), premultiplied(2000, 1000, 0));
  EXPECT_EQ(board.at(2, 0), 0u) << "a black sum leaves the pixel alone";
  EXPECT_EQ(board.at(3, 0), 0xFF123456u) << "opaque pixels stay";

  // An entry beyond the scale counts as full light and leaves the other channels alone.
  strips.first[0] = {65535, 0, 0};
  // Clears the second strip's entry, so the expected colour comes from the first strip alone.
  strips.second[0] = {0, 0, 0};
  FieldBoard over;
  ASSERT_TRUE(paint_wave_field(over.canvas, g, box, strips, kFieldCap));
  EXPECT_EQ(over.at(0, 0), premultiplied(4095, 0, 0));
}

// The pixel starts with alpha 0x80, which leaves room for 256 − 128 = 128 parts of 256, so half of
// the field's colour is added to what is there.
TEST(WaveField, GoesUnderTranslucentPixels) {
  const auto& t = encoding_table();
  const FieldBox box{0, 0, 1, 1};
  const WaveFieldGeometry g = field_over(box, at_zero);
  const StripPair strips = uniform({4095, 0, 0}, {0, 0, 0});
  FieldBoard board;
  board.at(0, 0) = 0x80102030u;
  paint_wave_field(board.canvas, g, box, strips, kFieldCap);
  const std::uint32_t a = t[4095];
  const std::uint32_t room = 256 - 0x80;
  // Red is the field's brightest channel and stores 0, so the pixel's 0x10 stays; green and blue
  // each gain half of `a`, as alpha does.
  const std::uint32_t want = (0x80 + (a * room >> 8)) << 24 | (0x10 + (0 * room >> 8)) << 16 |
                             (0x20 + (a * room >> 8)) << 8 | (0x30 + (a * room >> 8));
  EXPECT_EQ(board.at(0, 0), want);
}

TEST(WaveField, SamePixelsOnOneAndEightThreads) {
  // A box of 1500 × 900 gives the row bands enough rows to be shared among threads.
  const FieldBox box{200, 100, 1500, 900};
  // The factors scatter neighbouring pixels over the strips. 51200 is 200 · 256, so the positions
  // stay below entry 200.
  const WaveFieldGeometry g = field_over(box, [](std::size_t x, std::size_t k) {
    return std::pair{static_cast<std::uint16_t>((x * 37 + k * 11) % 51200),
                     static_cast<std::uint16_t>((x * 13 + k * 29) % 51200)};
  });
  StripPair strips = uniform({}, {});
  for (std::size_t i = 0; i < kStripLength; ++i) {
    // 4095 − i · 20 stays above zero up to i = 204; beyond that the cast would wrap.
    strips.first[i] = {static_cast<std::uint16_t>(i * 20), static_cast<std::uint16_t>(4095 - i * 20), 300};
    strips.second[i] = {100, static_cast<std::uint16_t>(i * 7), static_cast<std::uint16_t>(i * 19)};
  }
  const auto paint = [&](std::size_t threads) {
    FieldBoard board;
    // Opaque pixels down one column and translucent ones along one row bring the skipping and the
    // blending into the comparison as well.
    for (std::size_t y = 0; y < kFieldH; y += 7) board.at(600, y) = 0xFF000000u;
    for (std::size_t x = 0; x < kFieldW; x += 5) board.at(x, 500) = 0x40404040u;
    // A local of the lambda, so it is alive while the field is painted and gone before the next
    // run.
    const vimra::par::ThreadLimit limit(threads);
    paint_wave_field(board.canvas, g, box, strips, kFieldCap);
    return board.pixels;
  };
  EXPECT_EQ(paint(1), paint(8));
}

// Fills the frame with bytes that step by 7 modulo 256. As 7 is odd, no value repeats within 256
// bytes, so a wrongly sampled neighbour shows up as another colour.
wave::VideoFrame frame_of(std::uint32_t w, std::uint32_t h) {
  wave::VideoFrame f{w, h, base::Bytes(std::size_t{w} * h * 3), std::nullopt};
  for (std::size_t i = 0; i < f.rgb.size(); ++i) f.rgb[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return f;
}

// The canvas value expected for one frame pixel: opaque, with each channel inverted, so white
// becomes 0xFF000000.
std::uint32_t frame_colour(const wave::VideoFrame& f, std::size_t x, std::size_t y) {
  const std::uint8_t* p = f.rgb.data() + (y * f.width + x) * 3;
  return 0xFF000000u | std::uint32_t{static_cast<std::uint8_t>(~p[0])} << 16 |
         std::uint32_t{static_cast<std::uint8_t>(~p[1])} << 8 | static_cast<std::uint8_t>(~p[2]);
}

TEST(VideoFrame, FitsTheBoxAndGrowsTheDamage) {
  struct Case {
    std::uint32_t w, h;
    std::size_t bw, bh;
    bool top;
    vimra::paint::PixelRect want;
  };
  // 640 × 480 in a box of 1000 fills the width and is 1000 · 480 / 640 = 750 high. Centred, it
  // starts (1000 − 750) / 2 = 125 below the box's top, at row 145. The 4000 × 1 frame would be 0
  // rows high and is raised to 1.
  const Case cases[] = {
      {640, 480, 1000, 1000, true, {10, 20, 1010, 770}},
      {640, 480, 1000, 1000, false, {10, 145, 1010, 895}},
      {480, 640, 1000, 1000, false, {135, 20, 885, 1020}},
      {4000, 1, 100, 100, false, {10, 69, 110, 70}},  // at least one row
  };
  for (const Case& c : cases) {
    FieldBoard board;
    const wave::VideoFrame f = frame_of(c.w, c.h);
    EXPECT_EQ(draw_video_frame(board.canvas, 10, 20, c.bw, c.bh, f, c.top), c.want) << c.w << "x" << c.h;
    EXPECT_EQ(board.damage, c.want);
    EXPECT_EQ(board.at(c.want.min_x, c.want.min_y), frame_colour(f, 0, 0));
    const std::size_t dw = c.want.width(), dh = c.want.height();
    // The last drawn pixel must still sample inside the frame: column 999 of 1000 reads 999 · 640
    // / 1000 = 639.
    EXPECT_EQ(board.at(c.want.max_x - 1, c.want.max_y - 1), frame_colour(f, (dw - 1) * c.w / dw, (dh - 1) * c.h / dh));
    // The rectangle's right edge is exclusive, so this pixel is just outside.
    EXPECT_EQ(board.at(c.want.max_x, c.want.max_y - 1), 0u);
  }
}

TEST(VideoFrame, ClippedToTheCanvasAndUnderOpaquePixels) {
  FieldBoard board;
  board.at(1900, 1000) = 0xFF00FF00u;
  const wave::VideoFrame f = frame_of(64, 64);
  // The box would reach to 2000 × 1180; the returned rectangle ends at the canvas edges.
  EXPECT_EQ(draw_video_frame(board.canvas, 1800, 980, 200, 200, f, false), (vimra::paint::PixelRect{1800, 980, kFieldW, kFieldH}));
  EXPECT_EQ(board.at(1900, 1000), 0xFF00FF00u);
  EXPECT_NE(board.at(1919, 1079), 0u);
}

TEST(VideoFrame, PeerFramesAreCheckedBeforeAnyRead) {
  wave::VideoFrame short_rgb = frame_of(33, 17);
  // One byte less than 33 · 17 · 3 = 1683.
  short_rgb.rgb.pop_back();
  wave::VideoFrame huge = frame_of(2, 2);
  // Width times height still fits in 64 bits, but the further factor of 3 overflows.
  huge.width = 0xFFFFFFFFu;
  huge.height = 0xFFFFFFFFu;
  // Its zero bytes agree with its size, so the zero width has to be refused on its own.
  wave::VideoFrame empty = frame_of(0, 5);
  for (const wave::VideoFrame* f : {&short_rgb, &huge, &empty}) {
    FieldBoard board;
    EXPECT_TRUE(draw_video_frame(board.canvas, 0, 0, 500, 500, *f, true).empty());
    EXPECT_TRUE(board.damage.empty());
    EXPECT_TRUE(std::ranges::all_of(board.pixels, [](std::uint32_t p) { return p == 0; }));
  }
}

TEST(VideoFrame, AMaskShorterThanItsBlocksIsIgnored) {
  // 33 × 17 has 16 × 8 blocks; one byte short, the all-skip mask is not read.
  wave::VideoFrame f = frame_of(33, 17);
  // A mask of 127 bytes where 128 are needed.
  f.mask = base::Bytes(16 * 8 - 1, 1);
  FieldBoard board;
  EXPECT_EQ(draw_video_frame(board.canvas, 0, 0, 33, 17, f, true), (vimra::paint::PixelRect{0, 0, 33, 17}));
  for (std::size_t y = 0; y < 17; ++y) {
    for (std::size_t x = 0; x < 33; ++x) EXPECT_EQ(board.at(x, y), frame_colour(f, x, y)) << x << "," << y;
  }
  f.mask->push_back(1);
  FieldBoard masked;
  draw_video_frame(masked.canvas, 0, 0, 33, 17, f, true);
  EXPECT_EQ(masked.at(0, 0), 0u) << "a whole mask is read";
}

TEST(VideoFrame, MaskSkipsBlocksAndLeavesOddEdgesUnmasked) {
  // 5 × 5 drawn at 1:1: the mask has 2 × 2 blocks; column 4 and row 4 lie in
  // no block and are drawn whatever the mask says.
  wave::VideoFrame f = frame_of(5, 5);
  f.mask = base::Bytes{1, 0, 0, 1};  // blocks (0,0) and (1,1) skipped
  FieldBoard board;
  draw_video_frame(board.canvas, 0, 0, 5, 5, f, true);
  for (std::size_t y = 0; y < 5; ++y) {
    for (std::size_t x = 0; x < 5; ++x) {
      // The edge tests come first because row 4 would index past the mask's four bytes, and at()
      // would throw. Pixel (2, 1) is in block 1, which is 0, so it is drawn.
      const bool skipped = x < 4 && y < 4 && f.mask->at((y / 2) * 2 + x / 2) != 0;
      EXPECT_EQ(board.at(x, y), skipped ? 0u : frame_colour(f, x, y)) << x << "," << y;
    }
  }
}

// The side is a quarter of the smaller extent, at least 16, and the margin an eighth of the side:
// 1080 / 4 = 270 and 270 / 8 = 33.
TEST(VideoFrame, PictureInPictureStaysInFront) {
  const PictureBox at = picture_in_picture_box(kFieldW, 0, kFieldH);
  EXPECT_EQ(at.side, 270u);
  EXPECT_EQ(at.x, 1920 - 270 - 33);
  EXPECT_EQ(at.y, 1080 - 270 - 33);
  // 30 / 4 = 7 is raised to 16, which gives a margin of 2.
  EXPECT_EQ(picture_in_picture_box(40, 10, 30).side, 16u);
  EXPECT_EQ(picture_in_picture_box(40, 10, 30).y, 10 + 30 - 16 - 2);
  // A region 10 high cannot hold 16 + 2, so the box starts at the region's top.
  EXPECT_EQ(picture_in_picture_box(1000, 100, 10).y, 100) << "never above the box top";
  // A 100-pixel canvas: a 25-pixel box 3 from the edges; a small region: 16 and 2.
  const PictureBox hundred = picture_in_picture_box(100, 0, 120);
  EXPECT_EQ(hundred.side, 25u);
  EXPECT_EQ(hundred.x, 100 - 25 - 3);
  EXPECT_EQ(hundred.y, 120 - 25 - 3);
  const PictureBox small_box = picture_in_picture_box(100, 0, 40);
  EXPECT_EQ(small_box.side, 16u);
  EXPECT_EQ(small_box.x, 100 - 16 - 2);

  wave::PictureSlot slot;
  wave::VideoFrame small{2, 2, base::Bytes(12, 255), std::nullopt};  // white
  slot.put(small);
  // 16 × 9 has the canvas's shape, so the main picture covers it fully and any gap would come from
  // the small one.
  const wave::VideoFrame main{16, 9, base::Bytes(16 * 9 * 3, 0), std::nullopt};  // black
  FieldBoard board;
  draw_call_pictures(board.canvas, {0, 0, kFieldW, kFieldH}, slot, main);
  // White is stored as 0xFF000000 and black as 0xFFFFFFFF, so this pixel shows the small picture.
  EXPECT_EQ(board.at(at.x + 100, at.y + 100), 0xFF000000u) << "the small picture in front";
  EXPECT_EQ(board.at(100, 100), 0xFFFFFFFFu);
  // With the slot emptied, the main picture must fill the corner too.
  slot.put(std::nullopt);
  FieldBoard plain;
  draw_call_pictures(plain.canvas, {0, 0, kFieldW, kFieldH}, slot, main);
  EXPECT_EQ(plain.at(at.x + 100, at.y + 100), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace qorvat::ui
