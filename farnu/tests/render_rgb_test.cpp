/*
 * Checks the binned and RCD renderings of documents built in memory, then the orientation and crop
 * steps on their own. Small builders make a mosaic, a planar or a numbered picture; a test changes
 * one property, renders, and compares sizes, samples or the error text. Several tests run both
 * renderers on one document, because planar input, malformed input and the 2 × 4 tile must give
 * the same outcome in both. The pictures are mostly flat or numbered by position, so expected
 * values can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "farnu/plane_set.hpp"
#include "farnu/render_rgb.hpp"
#include "qxd/visual/graph_sections.hpp"

namespace farnu {
namespace {

// A mosaic document of one plane, its samples a 16-bit tensor [h, w].
qxd::VisualDocument mosaic_doc(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> tile, qxd::Shape64 shape,
                               const std::vector<std::uint16_t>& samples) {
  qxd::VisualPlane p;
  p.name_a = "b0";
  p.name_b = "s0";
  p.name_c = "sensor";
  p.width = w;
  p.height = h;
  p.channels = {qxd::PlaneChannel{"cfa", std::nullopt}};
  // Black 0 and white 65535 span the whole 16-bit range, so a sample keeps its number through
  // normalization and tests can compare output with input directly.
  p.black = {0.0f};
  p.white = {65535.0f};
  p.cfa = qxd::CfaPattern{std::move(shape), std::move(tile)};
  p.depth = 16;
  // The tensor shape is rows first, {h, w}, while the plane and this function take width first;
  // swapping them would go unnoticed on square pictures only.
  p.samples = qxd::BitPackedTensor::from_u16_samples({h, w}, 16, samples);
  qxd::VisualDocument d;
  d.planes.push_back(std::move(p));
  return d;
}

// Every photosite has the same level under a 2 × 2 tile with colour indices 0, 1 / 1, 2. A flat
// mosaic must stay flat however the missing colours are interpolated, so the result does not
// depend on the algorithm.
qxd::VisualDocument bayer_doc(std::uint32_t w, std::uint32_t h, std::uint16_t level) {
  return mosaic_doc(w, h, {0, 1, 1, 2}, {2, 2}, std::vector<std::uint16_t>(std::size_t{w} * h, level));
}

// A planar RGB document whose pixel i has red i, green 2i and blue 3i (times 10).
qxd::VisualDocument planar_doc(std::uint32_t w, std::uint32_t h) {
  const std::size_t n = std::size_t{w} * h;
  std::vector<std::uint16_t> planes(3 * n);
  for (std::size_t i = 0; i < n; ++i) {
    // Planes lie one after another, not interleaved. In a 3 × 2 picture (n = 6), pixel 3 of plane
    // 2 is at index 15 and holds 10 · 3 · 3 = 90. The cast would wrap once 30 · i passes 65535, so
    // this builder suits small pictures only.
    for (std::size_t c = 0; c < 3; ++c) planes[c * n + i] = static_cast<std::uint16_t>(10 * (c + 1) * i);
  }
  return build_rgb_plane_set(w, h, std::move(planes), std::nullopt, 16);
}

// The document shows a view whose steps are "orientation" with each of `values`.
void orient(qxd::VisualDocument& d, const std::vector<std::vector<float>>& values) {
  std::vector<qxd::ViewOp> ops;
  for (const auto& v : values) ops.push_back(qxd::ViewOp{"orientation", qxd::IdtClass::technical, v});
  // The graph names the section of plane 0, so the document must already have a plane, and the
  // view below is made from this graph, so the graph has to be stored first.
  d.graphs = {qxd::build_default_graph("g0", d.planes[0].section_name(), std::nullopt, ops)};
  d.views = {qxd::visual_view_on("v0", d.graphs[0])};
  d.default_view = "view.v0";
}

// The 4 × 2 image whose pixel (y, x) holds (100y + x, 0, -(100y + x)).
RenderedRgb numbered(std::uint32_t w, std::uint32_t h) {
  RenderedRgb r{w, h, {}};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // Values are unique only while the width is at most 100; in a wider picture column 100 of
      // row 0 equals column 0 of row 1. The negated third channel shows that signed samples
      // survive and that a pixel's channels travel together.
      const int v = static_cast<int>(100 * y + x);
      r.samples.insert(r.samples.end(), {v, 0, -v});
    }
  }
  return r;
}

TEST(RenderRgb, PlanarNeedsThreeChannels) {
  qxd::VisualDocument d = planar_doc(2, 2);
  // Only the channel list shrinks; the samples still hold three planes. The refusal therefore
  // comes from the number of listed channels, not from the amount of data.
  d.planes[0].channels.pop_back();
  for (auto r : {render_rgb_binned(d), render_rgb_rcd(d, {})}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "need ≥3 channels for an RGB rendering, got 2");
  }
}

TEST(RenderRgb, GreyStaysGreyAtEverySize) {
  // Without a profile the planes are qxd_rgb: a grey renders grey, planar at
  // its size, a Bayer mosaic binned at half and by RCD at full size.
  std::vector<std::uint16_t> grey(3 * 6 * 4, 30000);
  const qxd::VisualDocument planar = build_rgb_plane_set(6, 4, grey, std::nullopt, 16);
  const qxd::VisualDocument bayer = bayer_doc(60, 40, 30000);
  struct Case {
    const char* name;
    std::expected<RenderedRgb, std::string> r;
    std::uint32_t w, h;
  };
  const Case cases[] = {
      {"planar binned", render_rgb_binned(planar), 6, 4},
      {"planar rcd", render_rgb_rcd(planar, {}), 6, 4},
      {"bayer binned", render_rgb_binned(bayer), 30, 20},
      {"bayer rcd", render_rgb_rcd(bayer, {}), 60, 40},
  };
  for (const Case& c : cases) {
    // The streamed text is evaluated only when the assertion fails, so error() is not called on a
    // result that holds a picture.
    ASSERT_TRUE(c.r) << c.name << ": " << c.r.error();
    EXPECT_EQ(c.r->width, c.w) << c.name;
    EXPECT_EQ(c.r->height, c.h) << c.name;
    // The size is asserted before the loop, since an empty sample list would otherwise pass the
    // loop without one comparison.
    ASSERT_EQ(c.r->samples.size(), std::size_t{c.w} * c.h * 3) << c.name;
    for (std::int32_t v : c.r->samples) ASSERT_NEAR(v, 30000, 2) << c.name;
  }
}

TEST(RenderRgb, BaselineExposureScalesTheRendering) {
  qxd::VisualDocument d = bayer_doc(4, 4, 10000);
  d.capture = qxd::VisualCapture{};
  // The baseline is in stops: 1.0 doubles the light, 10000 · 2^1 = 20000, which is still below
  // white and so not clipped.
  d.capture->baseline = 1.0f;
  auto r = render_rgb_binned(d);
  ASSERT_TRUE(r);
  for (std::int32_t v : r->samples) EXPECT_NEAR(v, 20000, 2);
}

TEST(RenderRgb, RcdReportsEachStageInOrder) {
  std::vector<float> seen;
  auto r = render_rgb_rcd(bayer_doc(12, 10, 5000), [&](float f) { seen.push_back(f); });
  ASSERT_TRUE(r);
  // The fractions are compared exactly and in order, so adding, dropping or reweighting a stage
  // changes this list. The last one is 0.80, not 1.
  EXPECT_EQ(seen, (std::vector<float>{0.04f, 0.12f, 0.60f, 0.76f, 0.80f}));
}

TEST(RenderRgb, OtherTilesRenderBinnedWithoutProgress) {
  // The fixed seed gives the same samples on each run, and varied samples make the equality below
  // meaningful where a flat picture would hide differences.
  std::mt19937 rng(4);
  std::vector<std::uint16_t> s(16 * 8);
  for (auto& v : s) v = static_cast<std::uint16_t>(rng() & 0xffff);
  // This tile repeats a 2 × 2 pattern twice, yet it is handled by its declared 2 × 4 shape: one
  // output pixel per tile gives 16 / 4 = 4 columns and 8 / 2 = 4 rows.
  const qxd::VisualDocument wide = mosaic_doc(16, 8, {0, 1, 0, 1, 1, 2, 1, 2}, {2, 4}, s);
  int calls = 0;
  auto rcd = render_rgb_rcd(wide, [&](float) { ++calls; });
  auto binned = render_rgb_binned(wide);
  ASSERT_TRUE(rcd);
  ASSERT_TRUE(binned);
  // No progress call shows that the RCD stages were not entered; the equal samples show that the
  // binned rendering was returned instead.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(rcd->width, 4u);
  EXPECT_EQ(rcd->height, 4u);
  EXPECT_EQ(rcd->samples, binned->samples);
}

TEST(RenderRgb, OrientationMovesPixelsAsExifSays) {
  // The input pixel of output (y, x) for each value on a w × h image, even and odd.
  for (const auto& [w, h] : {std::pair{4u, 2u}, std::pair{5u, 3u}, std::pair{3u, 6u}, std::pair{1u, 1u}}) {
    struct Case {
      std::uint16_t v;
      bool swapped;
      std::function<std::pair<std::uint32_t, std::uint32_t>(std::uint32_t, std::uint32_t)> from;
    };
    // Values 5 to 8 exchange width and height, and 9 and 0 lie outside 1 to 8 and leave the
    // picture as it is. For value 6 on a 4 × 2 image, output (0, 0) comes from input (2 - 1 - 0,
    // 0) = (1, 0), which holds 100.
    const Case cases[] = {
        {1, false, [](auto y, auto x) { return std::pair{y, x}; }},
        {2, false, [&](auto y, auto x) { return std::pair{y, w - 1 - x}; }},
        {3, false, [&](auto y, auto x) { return std::pair{h - 1 - y, w - 1 - x}; }},
        {4, false, [&](auto y, auto x) { return std::pair{h - 1 - y, x}; }},
        {5, true, [](auto y, auto x) { return std::pair{x, y}; }},
        {6, true, [&](auto y, auto x) { return std::pair{h - 1 - x, y}; }},
        {7, true, [&](auto y, auto x) { return std::pair{h - 1 - x, w - 1 - y}; }},
        {8, true, [&](auto y, auto x) { return std::pair{x, w - 1 - y}; }},
        {9, false, [](auto y, auto x) { return std::pair{y, x}; }},
        {0, false, [](auto y, auto x) { return std::pair{y, x}; }},
    };
    for (const Case& c : cases) {
      const RenderedRgb out = apply_orientation(numbered(w, h), c.v);
      const std::uint32_t ow = c.swapped ? h : w, oh = c.swapped ? w : h;
      ASSERT_EQ(out.width, ow) << c.v;
      ASSERT_EQ(out.height, oh) << c.v;
      for (std::uint32_t y = 0; y < oh; ++y) {
        for (std::uint32_t x = 0; x < ow; ++x) {
          const auto [sy, sx] = c.from(y, x);
          const int v = static_cast<int>(100 * sy + sx);
          // The row stride is the output width, which for swapped cases is the input height.
          const std::int32_t* px = &out.samples[3 * (y * ow + x)];
          EXPECT_EQ(px[0], v) << "orientation " << c.v << " at " << y << ", " << x;
          EXPECT_EQ(px[2], -v) << "orientation " << c.v << " at " << y << ", " << x;
        }
      }
    }
  }
  // Orientation 6: the first row is the first column read from the bottom up.
  const RenderedRgb six = apply_orientation(numbered(4, 2), 6);
  EXPECT_EQ(six.samples[0], 100);
  EXPECT_EQ(six.samples[3], 0);
}

TEST(RenderRgb, OrientationTurnsLargeImagesWhole) {
  // Several blocks and a ragged edge in both directions.
  const RenderedRgb in = numbered(70, 45);
  // Values 6 and 8 are opposite quarter turns: 70 × 45 becomes 45 × 70 and then 70 × 45 again, so
  // any pixel lost or misplaced at a block border breaks the equality. Value 3, a half turn,
  // undoes itself below.
  const RenderedRgb back = apply_orientation(apply_orientation(in, 6), 8);
  EXPECT_EQ(back.width, 70u);
  EXPECT_EQ(back.samples, in.samples);
  const RenderedRgb twice = apply_orientation(apply_orientation(in, 3), 3);
  EXPECT_EQ(twice.samples, in.samples);
}

TEST(RenderRgb, OnlyTheFirstOrientationStepCounts) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> steps;
    std::uint32_t w, h;
  };
  // The first orientation step decides even when it is unusable: an empty value list, a non-number
  // or a value out of range leaves 3 × 2 and does not pass the choice on to a later step.
  // Fractions are cut off, so 6.7 acts as 6 and gives 2 × 3.
  const Case cases[] = {
      {"no view", {}, 3, 2},
      {"6", {{6.0f}}, 2, 3},
      {"6.7 truncates to 6", {{6.7f}}, 2, 3},
      {"first 1, then 6", {{1.0f}, {6.0f}}, 3, 2},
      {"9", {{9.0f}}, 3, 2},
      {"300.5", {{300.5f}}, 3, 2},
      {"no values, then 6", {{}, {6.0f}}, 3, 2},
      {"not a number", {{std::nanf("")}}, 3, 2},
  };
  for (const Case& c : cases) {
    qxd::VisualDocument d = planar_doc(3, 2);
    if (!c.steps.empty()) orient(d, c.steps);
    auto r = render_rgb_binned(d);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->width, c.w) << c.name;
    EXPECT_EQ(r->height, c.h) << c.name;
    auto full = render_rgb_rcd(d, {});
    ASSERT_TRUE(full) << c.name;
    // Planar input has no mosaic to interpolate, so both renderers must give identical samples,
    // orientation included.
    EXPECT_EQ(full->samples, r->samples) << c.name;
  }
}

TEST(RenderRgb, CropScalesTheRectangleToTheRendering) {
  const RenderedRgb img = numbered(4000, 3);
  // The selection is given in a 1000 × 3 reference and the picture is 4000 wide, so x is scaled by
  // 4: columns 100 to 600 become 400 to 2400, the end excluded, which makes 2000 columns.
  auto cut = crop_rgb_to_view(CropSelection{100, 0, 600, 3, 1000, 3}, img.samples, 4000, 3);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->width, 2000u);
  EXPECT_EQ(cut->height, 3u);
  EXPECT_EQ(cut->samples[0], 400);                          // row 0, column 400
  EXPECT_EQ(cut->samples[3 * 1999], 2399);                  // row 0, column 2399
  EXPECT_EQ(cut->samples[3 * (2 * 2000 + 1999)], 200 + 2399);  // row 2

  struct Case {
    const char* name;
    std::optional<CropSelection> crop;
    std::uint32_t w, h;
    int first;
  };
  // In the second case the left edge is 900 · 4 = 3600 and the right edge 8000 is held at 4000,
  // leaving 400 columns; its first pixel is row 1, column 3600. Reversed or equal edges give width
  // 0 and still succeed.
  const Case cases[] = {
      {"no selection", std::nullopt, 4000, 3, 0},
      {"past the right edge", CropSelection{900, 1, 2000, 3, 1000, 3}, 400, 2, 100 + 3600},
      {"x0 at x1", CropSelection{500, 0, 500, 3, 1000, 3}, 0, 3, 0},
      {"x0 beyond x1", CropSelection{600, 0, 100, 3, 1000, 3}, 0, 3, 0},
      {"a reference of 0 counts as 1", CropSelection{0, 0, 1, 1, 0, 0}, 4000, 3, 0},
  };
  for (const Case& c : cases) {
    auto r = crop_rgb_to_view(c.crop, img.samples, 4000, 3);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->width, c.w) << c.name;
    EXPECT_EQ(r->height, c.h) << c.name;
    EXPECT_EQ(r->samples.size(), r->width && r->height ? std::size_t{r->width} * r->height * 3 : 0) << c.name;
    if (!r->samples.empty()) {
      EXPECT_EQ(r->samples[0], c.first) << c.name;
    }
  }
  // A 2 × 2 picture needs 12 samples, so 11 must be an error and not a short read.
  EXPECT_FALSE(crop_rgb_to_view(std::nullopt, std::span(img.samples).first(11), 2, 2));
}

TEST(RenderRgb, MalformedPlanesAreRefused) {
  // What no builder makes and a peer's file may carry: each is an error, never a
  // read past the samples.
  const std::vector<std::uint16_t> s(16, 1000);
  auto base = [&] { return mosaic_doc(4, 4, {0, 1, 1, 2}, {2, 2}, s); };
  struct Case {
    const char* name;
    std::function<void(qxd::VisualDocument&)> spoil;
    std::string error;  // empty: any text
  };
  // Each entry breaks one property and keeps the others plausible. The 17-bit tensor has exactly
  // the 34 bytes that 16 · 17 bits need, and the 2 × 8 tile has its 16 bytes, so it is the depth
  // and the tile width that are refused, not a length.
  const Case cases[] = {
      {"no planes", [](auto& d) { d.planes.clear(); }, "document has no planes"},
      {"width 0", [](auto& d) { d.planes[0].width = 0; }, ""},
      {"a one-dimensional tile", [](auto& d) { d.planes[0].cfa->shape = {4}; }, ""},
      {"a tile with a zero dimension", [](auto& d) { d.planes[0].cfa->shape = {0, 2}; }, ""},
      {"fewer tile bytes than cells", [](auto& d) { d.planes[0].cfa->bytes = {0, 1, 1}; }, ""},
      {"a tile larger than the plane", [](auto& d) { d.planes[0].cfa->shape = {2, 8}; d.planes[0].cfa->bytes.resize(16); },
       ""},
      {"fewer samples than photosites", [](auto& d) { d.planes[0].height = 5; }, ""},
      {"a size past the picture cap", [](auto& d) { d.planes[0].width = d.planes[0].height = 1u << 20; }, ""},
      {"17-bit samples",
       [](auto& d) { d.planes[0].samples = qxd::BitPackedTensor{17, {4, 4}, base::Bytes(34, 0)}; },
       "Cannot unpack 17-bit data into u16 (would truncate)"},
      {"compressed samples", [](auto& d) { d.planes[0].samples = qxd::WrappedBytes{'j', {1, 2, 3}}; }, ""},
      {"an empty black list", [](auto& d) { d.planes[0].black.clear(); }, ""},
      {"a planar set short of its third plane",
       [](auto& d) {
         // The whole mosaic is replaced by a planar document that still lists three channels, but
         // the new tensor has 32 samples where 4 · 4 · 3 = 48 are needed.
         d = planar_doc(4, 4);
         d.planes[0].samples = qxd::BitPackedTensor::from_u16_samples({2, 4, 4}, 16, std::vector<std::uint16_t>(32));
       },
       ""},
  };
  for (const Case& c : cases) {
    qxd::VisualDocument d = base();
    c.spoil(d);
    for (auto r : {render_rgb_binned(d), render_rgb_rcd(d, {})}) {
      ASSERT_FALSE(r) << c.name;
      if (!c.error.empty()) {
        EXPECT_EQ(r.error(), c.error) << c.name;
      }
      EXPECT_FALSE(r.error().empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace farnu
