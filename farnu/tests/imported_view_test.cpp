#include "farnu/imported_view.hpp"

#include <gtest/gtest.h>

#include <numeric>

#include "farnu/orientation.hpp"
#include "farnu/render_rgb.hpp"
#include "qxd/visual/graph_sections.hpp"

namespace farnu {
namespace {

qxd::VisualDocument one_plane_document() {
  qxd::VisualDocument doc;
  qxd::VisualPlane& p = doc.planes.emplace_back();
  p.name_a = "b0";
  p.name_b = "s0";
  p.name_c = "sensor";
  p.width = 4;
  p.height = 2;
  return doc;
}

// The same document with its own graph and view: plane, levels, idt and `ops`.
qxd::VisualDocument viewed_document(std::vector<qxd::ViewOp> ops) {
  qxd::VisualDocument doc = one_plane_document();
  doc.graphs.push_back(
      qxd::build_default_graph("g0", doc.planes.front().section_name(), qxd::IdtClass::absolute, ops));
  doc.views.push_back(qxd::visual_view_on("v0", doc.graphs.front()));
  doc.default_view = "view.v0";
  return doc;
}

std::vector<std::string> shown_ops(const qxd::VisualDocument& doc) {
  std::vector<std::string> out;
  const qxd::ViewGraph* g = qxd::display_graph(doc);
  if (g == nullptr) return out;
  for (const auto& n : g->nodes) out.push_back(n.op);
  return out;
}

TEST(DocumentWithView, TheImportsOrientationReachesTheShownGraph) {
  struct Case {
    const char* name;
    qxd::VisualDocument doc;
    std::vector<std::string> ops;  // the shown graph's nodes afterwards
    float orientation;             // the shown orientation step's value
  };
  const std::vector<Case> cases = {
      {"a graph without the step", viewed_document({qxd::ViewOp{"exposure", qxd::IdtClass::technical, {0.5f}}}),
       {"plane", "black_white", "idt", "orientation", "exposure"}, 6.0f},
      {"the graph's own step wins", viewed_document({qxd::ViewOp{"orientation", qxd::IdtClass::technical, {3.0f}}}),
       {"plane", "black_white", "idt", "orientation"}, 3.0f},
      {"no view yet", one_plane_document(), {"plane", "black_white", "orientation"}, 6.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportedImage image{c.doc, orientation_view_transform(6), std::nullopt, 0.0f};
    const qxd::VisualDocument doc = document_with_view(std::move(image));
    EXPECT_EQ(shown_ops(doc), c.ops);
    const qxd::ViewGraph* g = qxd::display_graph(doc);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->root, g->nodes.size() - 1) << "the root stays the last node";
    const auto step = view_step_params(doc, "orientation");
    ASSERT_TRUE(step);
    ASSERT_EQ(step->size(), 1u);
    EXPECT_EQ((*step)[0], c.orientation);
  }
}

TEST(DocumentWithView, NothingToFoldLeavesTheDocumentAndTheBaselineFillsOnlyAGap) {
  const qxd::VisualDocument plain = viewed_document({});
  EXPECT_EQ(document_with_view(ImportedImage{plain, std::nullopt, std::nullopt, 0.0f}), plain);

  const qxd::VisualDocument carried = document_with_view(ImportedImage{plain, std::nullopt, std::nullopt, 0.75f});
  ASSERT_TRUE(carried.capture);
  EXPECT_EQ(carried.capture->baseline, 0.75f);
  qxd::VisualDocument own = plain;
  own.capture.emplace().baseline = -0.5f;
  EXPECT_EQ(document_with_view(ImportedImage{own, std::nullopt, std::nullopt, 0.75f}).capture->baseline, -0.5f);
}

// Each orientation turns the window pixels as the renderer turns linear RGB.
TEST(OrientPixels, TurnsAsTheRendererDoes) {
  constexpr std::uint32_t w = 3, h = 2;
  std::vector<std::uint32_t> pixels(w * h);
  std::iota(pixels.begin(), pixels.end(), 0u);
  RenderedRgb rgb{w, h, {}};
  for (std::uint32_t v : pixels) rgb.samples.insert(rgb.samples.end(), {static_cast<std::int32_t>(v), 0, 0});
  for (std::uint16_t o = 0; o <= 10; ++o) {
    SCOPED_TRACE(o);
    const OrientedPixels got = orient_pixels(pixels, w, h, o);
    const RenderedRgb want = apply_orientation(rgb, o);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    ASSERT_EQ(got.pixels.size(), want.samples.size() / 3);
    for (std::size_t i = 0; i < got.pixels.size(); ++i) {
      EXPECT_EQ(static_cast<std::int32_t>(got.pixels[i]), want.samples[3 * i]) << i;
    }
  }
  // Orientation 6 turns clockwise: the left column, bottom first, becomes the top row.
  EXPECT_EQ(orient_pixels(pixels, w, h, 6).pixels, (std::vector<std::uint32_t>{3, 0, 4, 1, 5, 2}));
  // A buffer of another length is left alone.
  const OrientedPixels odd = orient_pixels({1, 2, 3}, 2, 2, 6);
  EXPECT_EQ(odd.pixels, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(odd.width, 2u);
}

}  // namespace
}  // namespace farnu
