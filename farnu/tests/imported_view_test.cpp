/*
 * Checks how document_with_view folds an import's orientation and baseline exposure into the
 * document that gets shown. Two builders make a small document with or without its own graph and
 * view, and shown_ops lists the steps of the graph on display. The last test follows a real JPEG
 * from import through folding to the renderer.
 */
#include "farnu/imported_view.hpp"

#include <gtest/gtest.h>


#include "farnu/orientation.hpp"
#include "farnu/render_rgb.hpp"
#include "farnu/rendered_image.hpp"
#include "base/testing/sandbox.hpp"
#include "tools.hpp"
#include "qxd/visual/graph_sections.hpp"

namespace farnu {
namespace {

// Has a plane but no samples, graph or view, which is enough for tests that look only at the graph
// and the capture fields.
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
  // The graph goes in before the view, because the view is built on the stored graph.
  doc.graphs.push_back(
      qxd::build_default_graph("g0", doc.planes.front().section_name(), qxd::IdtClass::absolute, ops));
  doc.views.push_back(qxd::visual_view_on("v0", doc.graphs.front()));
  // The default view is named by section, so the view "v0" is written with the "view." prefix.
  doc.default_view = "view.v0";
  return doc;
}

std::vector<std::string> shown_ops(const qxd::VisualDocument& doc) {
  std::vector<std::string> out;
  const qxd::ViewGraph* g = qxd::display_graph(doc);
  // No graph on display gives an empty list, which then fails against the expected steps instead
  // of crashing.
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
  // The import brings orientation 6 in each case. A graph without the step gets it straight after
  // idt and before exposure; a graph with its own value 3 keeps it and gains no second step; a
  // document without a view gets a graph to show.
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
    // A step inserted in the middle shifts the later nodes, so the root index has to move with
    // them.
    EXPECT_EQ(g->root, g->nodes.size() - 1) << "the root stays the last node";
    const auto step = view_step_params(doc, "orientation");
    ASSERT_TRUE(step);
    ASSERT_EQ(step->size(), 1u);
    EXPECT_EQ((*step)[0], c.orientation);
  }
}

TEST(DocumentWithView, NothingToFoldLeavesTheDocumentAndTheBaselineFillsOnlyAGap) {
  const qxd::VisualDocument plain = viewed_document({});
  // With no transform and a baseline of 0 the result must equal the input, so not even an empty
  // capture may be added.
  EXPECT_EQ(document_with_view(ImportedImage{plain, std::nullopt, std::nullopt, 0.0f}), plain);

  const qxd::VisualDocument carried = document_with_view(ImportedImage{plain, std::nullopt, std::nullopt, 0.75f});
  ASSERT_TRUE(carried.capture);
  EXPECT_EQ(carried.capture->baseline, 0.75f);
  qxd::VisualDocument own = plain;
  own.capture.emplace().baseline = -0.5f;
  // The document's own -0.5 outranks the import's 0.75.
  EXPECT_EQ(document_with_view(ImportedImage{own, std::nullopt, std::nullopt, 0.75f}).capture->baseline, -0.5f);
}

class ImportedJpeg : public base::testing::SandboxTest {};

// A photograph turned by its Exif orientation renders turned: the import's step
// reaches the renderer through the document, which swaps the sides of a 4 × 2
// picture.
TEST_F(ImportedJpeg, RendersWithTheOrientationItsFileStates) {
  const auto ppm = root() / "in.ppm", jpg = root() / "six.jpg";
  base::Bytes rgb;
  // The four pixels twice over make 24 bytes, which is 4 × 2 pixels of three channels.
  for (int i = 0; i < 2; ++i) rgb.insert(rgb.end(), testing::kFourPixels.begin(), testing::kFourPixels.end());
  testing::write_ppm(ppm, 4, 2, rgb);
  ASSERT_TRUE(testing::run_tool("cjpeg -quality 100 -sample 1x1 -outfile " + testing::quoted(jpg) + " " +
                                testing::quoted(ppm) + " && exiftool -q -overwrite_original -n -Orientation=6 " +
                                testing::quoted(jpg)));
  auto imported = import_image_document(jpg);
  ASSERT_TRUE(imported) << imported.error();
  // Stops here if the import itself lost the orientation, so that a later mismatch points to
  // folding or rendering.
  ASSERT_TRUE(imported->view_transform);
  auto rendered = render_image_document(document_with_view(std::move(*imported)), std::nullopt, "six.jpg", 0, true);
  ASSERT_TRUE(rendered) << rendered.error();
  EXPECT_EQ(rendered->orientation, 6);
  // Orientation 6 is a quarter turn, so 4 × 2 is shown as 2 × 4, still eight pixels.
  EXPECT_EQ(rendered->display_width, 2u);
  EXPECT_EQ(rendered->display_height, 4u);
  EXPECT_EQ(rendered->display_pixels.size(), 8u);
}

}  // namespace
}  // namespace farnu
