// The background layer into a 1920 × 1080 canvas: the order of its pieces,
// the faint texts, the fill and its region, the coverage spread and stamp,
// and the compose bar's two icons.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "canvas_testing.hpp"
#include "qorvat/ui/qorvat_app/render/background_layer.hpp"
#include "qorvat/ui/qorvat_app/render/drawn_marks.hpp"
#include "vimra/paint/colour.hpp"
#include "vimra/paint/noise.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

constexpr std::size_t kLayerW = testing::TestCanvas::kWidth, kLayerH = testing::TestCanvas::kHeight;
using LayerBoard = testing::TestCanvas;

TEST(BackgroundLayer, PiecesInOrderUnderTheCanvas) {
  LayerBoard board;
  vimra::text::TextRenderer renderer;
  for (const vimra::text::EmbeddedFace& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
  std::vector<vimra::text::DrawnRun> runs;
  renderer.set_run_observer([&](const vimra::text::DrawnRun& run) { runs.push_back(run); });
  std::vector<std::string> calls;

  BackgroundLayer layer;
  layer.logos[1] = LogoBox{10, 20, 30, 40, 0, 1080};
  layer.texts[0] = FaintText{"first", 100, 200, 18};
  layer.texts[1] = FaintText{"second", 960, 300, 24};
  layer.fill = {0, 0, kLayerW, 500};
  layer.colour = 0x204060;
  layer.waves[0] = WavePlace{{0, 100, 0, 10, 0, 10}, 0.0f, 1.5f};
  const auto logo = [&](const vimra::paint::Canvas& c, const LogoBox& box) {
    calls.push_back("logo " + std::to_string(box.x0));
    EXPECT_TRUE(runs.empty()) << "logos come first";
    c.at(5, 5) = 0xFF0000FFu;  // a mark the fill must stay under
  };
  const auto wave = [&](const vimra::paint::Canvas& c, const WavePlace& place) {
    calls.push_back("wave " + std::to_string(place.band.x1));
    EXPECT_TRUE(vimra::paint::is_opaque(c.at(50, 50))) << "waves come after the fill";
  };
  draw_background_layer(board.canvas, &renderer, layer, logo, wave);

  EXPECT_EQ(calls, (std::vector<std::string>{"logo 10", "wave 100"}));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "first");
  EXPECT_EQ(runs[0].anchor, vimra::text::Alignment::left);
  EXPECT_EQ(runs[0].colour, 0x20000000u);
  EXPECT_EQ(runs[0].family, "Oxanium");
  EXPECT_EQ(runs[0].weight, 400);
  EXPECT_EQ(runs[1].text, "second");
  EXPECT_EQ(runs[1].anchor, vimra::text::Alignment::centre);
  EXPECT_EQ(runs[1].colour, 0x40000000u);
  EXPECT_FLOAT_EQ(runs[1].size, 24.0f);

  EXPECT_EQ(board.at(5, 5), 0xFF0000FFu);
  EXPECT_EQ(board.damage, (vimra::paint::PixelRect{0, 0, kLayerW, 500}));
  EXPECT_EQ(board.at(0, 600), 0u) << "below the region nothing is filled";
  // The fill is the dithered fill in the given colour.
  std::vector<std::uint32_t> ref(kLayerW * kLayerH, 0);
  vimra::paint::PixelRect ref_damage;
  const vimra::paint::Canvas ref_canvas(ref, ref_damage, kLayerW, kLayerH);
  vimra::paint::fill_noise_under(ref_canvas, vimra::paint::PixelRect{0, 0, kLayerW, 500}, true, std::nullopt, 0,
                                 std::nullopt, 0, 0x204060);
  EXPECT_EQ(board.at(1000, 400), ref[400 * kLayerW + 1000]);
  EXPECT_EQ(board.at(1919, 499), ref[499 * kLayerW + 1919]);
}

TEST(BackgroundLayer, DefaultColourAndEmptyRegions) {
  struct Case {
    vimra::paint::PixelRect fill;
    std::size_t w, h;
    bool fills;
  };
  const Case cases[] = {
      {{700, 0, 700, 1080}, kLayerW, kLayerH, false},  // zero width
      {{0, 0, 1, 1}, 1, 1, false},            // a canvas below 2 × 2
      {{3000, 0, 4000, 10}, kLayerW, kLayerH, false},  // off the canvas
      {{0, 0, 4000, 2}, kLayerW, kLayerH, true},       // cut to the canvas
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> pixels(c.w * c.h, 0);
    vimra::paint::PixelRect damage;
    const vimra::paint::Canvas canvas(pixels, damage, c.w, c.h);
    BackgroundLayer layer;
    layer.fill = c.fill;
    draw_background_layer(canvas, nullptr, layer, [](const vimra::paint::Canvas&, const LogoBox&) {},
                          [](const vimra::paint::Canvas&, const WavePlace&) {});
    EXPECT_EQ(!damage.empty(), c.fills);
    EXPECT_EQ(pixels[0] != 0, c.fills);
    if (!c.fills) continue;
    EXPECT_EQ(damage, (vimra::paint::PixelRect{0, 0, c.w, 2}));
    // Displayed, the noise stays near 0x0B140E.
    const std::uint32_t shown = vimra::paint::display_rgb(pixels[kLayerW + 10]);
    EXPECT_GE(shown >> 16, 0x0Bu);
    EXPECT_LE(shown >> 16, 0x0Bu + 0x3Fu);
  }
}

TEST(DrawnMarks, SpreadCoverage) {
  struct Case {
    std::vector<std::uint8_t> in, out;
  };
  const Case cases[] = {
      {{}, {}},
      {{200}, {200}},
      {{0, 255, 0}, {191, 255, 191}},
      {{0, 0, 255, 0, 0}, {143, 191, 255, 191, 143}},
      {{255, 10, 255}, {255, 239, 255}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = c.in;
    spread_coverage(bytes);
    EXPECT_EQ(bytes, c.out);
    for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_GE(bytes[i], c.in[i]);
  }
}

TEST(DrawnMarks, StampCoverage) {
  std::vector<std::uint32_t> pixels(4 * 3, 0);
  pixels[1] = 0xFF123456u;  // opaque
  pixels[2] = 0x80102030u;
  const std::vector<std::uint8_t> bytes = {255, 255, 128, 0, 0, 64, 0, 0};
  stamp_coverage(pixels, 4, 0, 3, bytes);
  EXPECT_EQ(pixels[0], 0xFF000000u) << "full coverage on a transparent pixel is opaque white";
  EXPECT_EQ(pixels[1], 0xFF123456u);
  EXPECT_EQ(pixels[2], (0x80u + (128u * 128u >> 8)) << 24 | 0x102030u);
  EXPECT_EQ(pixels[5], 64u << 24);
  EXPECT_EQ(pixels[3], 0u);
  // Rows outside the canvas are skipped: only the second byte row lands.
  std::vector<std::uint32_t> few(4 * 3, 0);
  stamp_coverage(few, 4, 2, 3, std::vector<std::uint8_t>(12, 255));
  EXPECT_EQ(std::count(few.begin(), few.end(), 0xFF000000u), 4);
  EXPECT_EQ(few[8], 0xFF000000u);
  stamp_coverage(few, 4, -1, 3, std::vector<std::uint8_t>{255, 0, 0, 0, 0, 255});
  EXPECT_EQ(few[1], 0xFF000000u) << "byte 5 lands on row 0";
  EXPECT_EQ(few[0], 0u);
}

TEST(DrawnMarks, ComposeIconsAtTheirCentreAndInsideTheirBox) {
  using Icon = void (*)(const vimra::paint::Canvas&, float, float, float, std::uint32_t);
  struct Case {
    Icon draw;
    float x0, x1, y0, y1;  // the icon's extent in units of s
  };
  const Case cases[] = {
      {draw_compose_icon_a, -0.42f, 0.42f, -0.38f, 0.38f},
      {draw_compose_icon_b, -0.42f, 0.42f, -0.34f, 0.3f},
  };
  const float cx = 900.5f, cy = 500.5f, s = 40.0f;
  for (const Case& c : cases) {
    LayerBoard board;
    c.draw(board.canvas, cx, cy, s, 0xFF00FF00u);
    EXPECT_EQ(board.at(900, 500), vimra::paint::under(0, 0xFF00FF00u)) << "the colour at the centre";
    const auto lo_x = static_cast<std::size_t>(std::floor(cx + c.x0 * s - 1)),
               hi_x = static_cast<std::size_t>(std::ceil(cx + c.x1 * s + 1));
    const auto lo_y = static_cast<std::size_t>(std::floor(cy + c.y0 * s - 1)),
               hi_y = static_cast<std::size_t>(std::ceil(cy + c.y1 * s + 1));
    EXPECT_EQ(board.damage, (vimra::paint::PixelRect{lo_x, lo_y, hi_x, hi_y}));
    std::size_t touched = 0;
    for (std::size_t y = 0; y < kLayerH; ++y) {
      for (std::size_t x = 0; x < kLayerW; ++x) {
        if (board.at(x, y) == 0) continue;
        ++touched;
        EXPECT_TRUE(x >= lo_x && x < hi_x && y >= lo_y && y < hi_y) << x << "," << y;
      }
    }
    EXPECT_GT(touched, 100u);
    // Half-transparent colour: half the coverage at the centre.
    LayerBoard faint;
    c.draw(faint.canvas, cx, cy, s, 0x8000FF00u);
    EXPECT_EQ(faint.at(900, 500) >> 24, 0x80u);
  }
  LayerBoard board;
  draw_compose_icon_a(board.canvas, cx, cy, 0.0f, 0xFF00FF00u);
  EXPECT_TRUE(board.damage.empty()) << "no size draws nothing";
}

TEST(DrawnMarks, HourglassStrokesTurnWithTheAngle) {
  // b = 1000: d = 1, strokes 83 px thick; the square reaches 502 px from the centre.
  const float cx = 960.0f, cy = 540.0f, b = 1000.0f;
  const std::uint32_t full = vimra::paint::under(0, 0xFF0058EDu);
  const auto at = [&](LayerBoard& board, float dx, float dy) {
    return board.at(static_cast<std::size_t>(cx + dx), static_cast<std::size_t>(cy + dy));
  };
  LayerBoard upright;
  draw_hourglass(upright.canvas, upright.canvas.bounds(), cx, cy, b, 0.0f, 0xFF0058EDu);
  EXPECT_EQ(at(upright, 0, 0), full) << "the waist";
  EXPECT_EQ(at(upright, 0, -400), full) << "the top edge";
  EXPECT_EQ(at(upright, 250, 400), full) << "the bottom edge";
  EXPECT_EQ(at(upright, 300, 0), 0u) << "beside the waist";
  EXPECT_EQ(at(upright, 0, -470), 0u) << "above the top edge";
  EXPECT_EQ(upright.damage, (vimra::paint::PixelRect{458, 38, 1462, 1042}));
  // A quarter turn lays the edges on the sides.
  LayerBoard turned;
  draw_hourglass(turned.canvas, turned.canvas.bounds(), cx, cy, b, std::numbers::pi_v<float> / 2, 0xFF0058EDu);
  EXPECT_EQ(at(turned, 400, 0), full);
  EXPECT_EQ(at(turned, -400, 250), full);
  EXPECT_EQ(at(turned, 0, -400), 0u);
  // Opaque pixels stay; the clip bounds what is drawn.
  LayerBoard clipped;
  clipped.at(960, 540) = 0xFF123456u;
  draw_hourglass(clipped.canvas, vimra::paint::PixelRect{0, 0, 960, 1080}, cx, cy, b, 0.0f, 0xFF0058EDu);
  EXPECT_EQ(clipped.at(960, 540), 0xFF123456u);
  EXPECT_EQ(clipped.at(961, 140), 0u);
  EXPECT_EQ(clipped.at(959, 140), full);
  LayerBoard none;
  draw_hourglass(none.canvas, none.canvas.bounds(), cx, cy, 0.0f, 0.0f, 0xFF0058EDu);
  EXPECT_TRUE(none.damage.empty());
}

}  // namespace
}  // namespace qorvat::ui
