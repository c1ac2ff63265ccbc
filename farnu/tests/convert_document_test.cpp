// A document converted to another path goes through the import: the caller's
// orientation takes the place of the one the document states (or comes first),
// the edits follow, the plane carries the orientation and the default crop,
// and the written file opens with that view.

#include "farnu/convert_document.hpp"

#include <gtest/gtest.h>

#include "base/testing/sandbox.hpp"
#include "qxd/visual/graph_sections.hpp"
#include "qxd/visual/open.hpp"
#include "qxd/visual/writer.hpp"
#include "tools.hpp"
#include "visual_documents.hpp"

namespace farnu {
namespace {

using qxd::IdtClass;
using testing::base_document;
using testing::graph;
using testing::node;
using testing::view;

// Gives each test a directory of its own for the round trip: a document built in memory is written
// to "in.qxd", converted by path, and read back from the file that came out.
class ConvertDocument : public base::testing::SandboxTest {
 protected:
  std::filesystem::path source(const qxd::VisualDocument& doc) {
    const auto path = root() / "in.qxd";
    testing::write_whole(path, qxd::write_visual_sections(doc).value());
    return path;
  }
  // Converts `doc` to "out.qxd" and opens what was written.
  qxd::VisualDocument converted(const qxd::VisualDocument& doc, std::uint16_t orientation,
                                std::vector<ViewOp> edits = {}) {
    // A taken name would send the output to "out (1).qxd" and fail the path check below, so tests
    // that convert several times in a loop need the old file gone.
    std::filesystem::remove(root() / "out.qxd");
    const auto written = convert_to_qxd_document(source(doc), root() / "out.qxd", orientation, edits);
    EXPECT_TRUE(written) << written.error();
    // The expectations here do not stop the test, so a failed conversion must return before the
    // path is dereferenced. The empty document it hands back has no planes, which the callers
    // assert on before using front().
    if (!written) return {};
    EXPECT_EQ(*written, root() / "out.qxd");
    auto opened = qxd::open_visual_file(*written);
    EXPECT_TRUE(opened) << opened.error().display();
    return opened ? std::move(*opened) : qxd::VisualDocument{};
  }
};

// Flattens the displayed graph to name and parameter pairs, so that order, names and values can be
// compared in one expectation. A document without a display graph gives an empty list.
std::vector<std::pair<std::string, std::vector<float>>> shown_ops(const qxd::VisualDocument& doc) {
  std::vector<std::pair<std::string, std::vector<float>>> out;
  const qxd::ViewGraph* g = qxd::display_graph(doc);
  if (g == nullptr) return out;
  for (const qxd::ViewOp& op : qxd::user_ops(*g)) out.emplace_back(op.name, op.params);
  return out;
}

// Runs each orientation case with an exposure step in the source graph and a dr_curve edit from
// the caller, so the expected order is orientation, exposure, dr_curve. A stated [1] turned to 6
// must show a single orientation step of 6, not two.
TEST_F(ConvertDocument, TheCallersOrientationTakesThePlaceOfTheStatedOne) {
  const struct {
    const char* what;
    bool stated;  // the document's view holds "orientation" [1] before an exposure
    std::uint16_t orientation;
    // Empty when no orientation step is expected at all, which differs from a step that holds 1.
    std::optional<float> shown;  // the written "orientation" step, first
    // Can differ from the shown step: code 9 is written to the view as 9 while the plane gets 1.
    std::uint16_t plane;
  } cases[] = {
      {"stated [1], turned to 6", true, 6, 6.0f, 6},
      {"stated [1], kept at 1", true, 1, 1.0f, 1},
      {"none stated, 6 comes first", false, 6, 6.0f, 6},
      {"none stated, 1 adds none", false, 1, std::nullopt, 1},
      {"a code past 8 shows upright", false, 9, 9.0f, 1},
  };
  for (const auto& c : cases) {
    qxd::VisualDocument doc = base_document();
    std::vector<qxd::GraphNode> tail;
    if (c.stated) tail.push_back(node("orientation", {1.0f}));
    tail.push_back(node("exposure", {0.5f}, IdtClass::creative));
    doc.graphs = {graph("g", tail)};
    doc.views = {view("main", "g")};
    const qxd::VisualDocument out =
        converted(doc, c.orientation, {ViewOp{"dr_curve", IdtClass::creative, {0, 1.5f, 0, -0.5f}}});
    std::vector<std::pair<std::string, std::vector<float>>> ops;
    if (c.shown) ops.emplace_back("orientation", std::vector<float>{*c.shown});
    ops.emplace_back("exposure", std::vector<float>{0.5f});
    ops.emplace_back("dr_curve", std::vector<float>{0, 1.5f, 0, -0.5f});
    EXPECT_EQ(shown_ops(out), ops) << c.what;
    ASSERT_FALSE(out.planes.empty()) << c.what;
    EXPECT_EQ(out.planes.front().orientation, c.plane) << c.what;
    EXPECT_EQ(out.title, "Harbour") << c.what;
  }
}

// Orientation 1 and an empty edit list leave nothing to show, so the output must hold neither a
// graph nor a view, rather than an empty one.
TEST_F(ConvertDocument, UprightWithoutEditsAddsNoView) {
  const qxd::VisualDocument out = converted(base_document(), 1);
  EXPECT_TRUE(out.graphs.empty());
  EXPECT_TRUE(out.views.empty());
  ASSERT_FALSE(out.planes.empty());
  EXPECT_EQ(out.planes.front().orientation, 1);
}

TEST_F(ConvertDocument, TheDefaultCropBecomesThePlanesMakerCrop) {
  qxd::VisualDocument doc = base_document();
  qxd::VisualPlane& plane = doc.planes.front();
  plane.width = 1100;
  plane.height = 850;
  // The samples below have one channel, so the channel list and both level lists shrink to one
  // entry with them.
  plane.channels.resize(1);
  plane.black.resize(1);
  plane.white.resize(1);
  plane.samples = qxd::BitPackedTensor::from_u16_samples(qxd::Shape64{1, 850, 1100}, 12,
                                                          std::vector<std::uint16_t>(std::size_t{1100} * 850, 700));
  // The crop starts at (100, 50) and ends at 100 + 1000 = 1100 and 50 + 800 = 850, exactly the
  // plane's far edges, so it is still inside. The second pair checks that no crop stays no crop.
  for (const auto& [stored, written] :
       {std::pair{std::optional<std::array<std::uint32_t, 4>>{{100, 50, 1000, 800}},
                  std::optional<std::array<std::uint32_t, 4>>{{100, 50, 1000, 800}}},
        std::pair{std::optional<std::array<std::uint32_t, 4>>{}, std::optional<std::array<std::uint32_t, 4>>{}}}) {
    plane.maker_crop = stored;
    const qxd::VisualDocument out = converted(doc, 1);
    ASSERT_FALSE(out.planes.empty());
    EXPECT_EQ(out.planes.front().maker_crop, written);
  }
}

TEST_F(ConvertDocument, ASecondConversionKeepsTheFirstDocument) {
  const auto in = source(base_document());
  const auto first = convert_to_qxd_document(in, root() / "out.qxd", 6, {});
  ASSERT_TRUE(first) << first.error();
  // Read before the second conversion, so the comparison below would show an overwrite of the
  // first file.
  const base::Bytes kept = testing::read_whole(*first);
  const auto second = convert_to_qxd_document(in, root() / "out.qxd", 3, {});
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, root() / "out (1).qxd");
  EXPECT_EQ(testing::read_whole(*first), kept);
  for (const auto& entry : std::filesystem::directory_iterator(root())) {
    EXPECT_FALSE(entry.path().extension() == ".part") << "no temporary file is left: " << entry.path();
  }
}

// Zero bytes cannot be opened as a document, so the conversion must return an error and leave no
// file under the target name.
TEST_F(ConvertDocument, AnImportThatFailsWritesNothing) {
  const auto in = root() / "empty.qxd";
  testing::write_whole(in, base::Bytes{});
  const auto failed = convert_to_qxd_document(in, root() / "out.qxd", 1, {});
  EXPECT_FALSE(failed);
  EXPECT_FALSE(std::filesystem::exists(root() / "out.qxd"));
}

}  // namespace
}  // namespace farnu
