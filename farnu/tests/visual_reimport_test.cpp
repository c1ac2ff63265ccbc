/*
 * Checks that a document written by qxd's own writer can be imported again with the right leading
 * plane, view steps and crop, or with the right error. The tests edit a small document from the
 * shared helpers, turn it into bytes with write_visual_sections and hand those to
 * reimport_visual_document. One test also passes an opened document straight to
 * imported_from_document, and the last goes through import_image_document from a file on disk.
 * Imported planes may be in another order than the written ones, so expectations about the first
 * plane refer to the imported order.
 */
#include "farnu/visual_reimport.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "base/testing/sandbox.hpp"
#include "farnu/import.hpp"
#include "qxd/visual/open.hpp"
#include "qxd/visual/writer.hpp"
#include "tools.hpp"
#include "visual_documents.hpp"

namespace farnu {
namespace {

using qxd::IdtClass;
using qxd::PlaneRole;
using testing::base_document;
using testing::graph;
using testing::mosaic;
using testing::node;
using testing::planar;
using testing::view;

// The target name must be the one the view helper writes, since whole transforms are compared.
ViewTransform steps(std::vector<ViewOp> ops) { return ViewTransform{"qxd_rgb_linear", std::move(ops)}; }
ViewOp orientation_step(float o) { return ViewOp{"orientation", IdtClass::technical, {o}}; }
// Exposure is creative here and orientation technical, so the nodes in the cases have to carry the
// same classes to compare equal.
ViewOp exposure_step(float ev) { return ViewOp{"exposure", IdtClass::creative, {ev}}; }

std::vector<std::string> plane_names(const qxd::VisualDocument& d) {
  std::vector<std::string> out;
  for (const auto& p : d.planes) out.push_back(p.name_c);
  return out;
}

TEST(VisualReimport, DocumentsWrittenThenImportedAgain) {
  using Crop = std::array<std::uint32_t, 4>;
  using Ends = std::array<std::uint64_t, 4>;
  // Fields left out of a row are expectations too: a single plane "raw", no view transform and no
  // crop.
  struct Case {
    const char* name;
    std::function<void(qxd::VisualDocument&)> edit;
    std::string error;                        // empty: imported
    std::vector<std::string> planes = {"raw"};  // in the imported order
    std::optional<ViewTransform> view = std::nullopt;
    // Left, top, right and bottom, with the ends exclusive and in 64 bits, where a plane's
    // maker_crop holds x, y, width and height in 32 bits.
    std::optional<Ends> crop = std::nullopt;
  };
  // Sets the plane's orientation beside a view's own steps. The plane's value goes in front as a
  // step unless the view's first orientation step states a turn: with 6 on the plane, a view
  // stating 3 keeps just 3, but one stating 1 and then 3 gives 6, 1, 3. A step without a value
  // does not count as stated, and 9, outside the range 1 to 8, adds nothing. The head nodes that
  // graph puts first, and encode, yield no steps.
  const auto with_orientation = [](std::uint16_t o, std::vector<qxd::GraphNode> tail) {
    return [o, tail](qxd::VisualDocument& d) {
      d.planes[0].orientation = o;
      d.graphs = {graph("g", tail)};
      d.views = {view("main", "g")};
    };
  };
  // A crop that does not fit the 4×2 plane is dropped and the import goes on. The wrapping rows
  // all have a sum that comes to 1 in 32 bits, such as 0xFFFFFFFF + 2, which would pass for a
  // fitting end unless added in a wider type.
  const auto cropped = [](Crop c) { return [c](qxd::VisualDocument& d) { d.planes[0].maker_crop = c; }; };
  // The two exposures differ, so the one that comes back tells which view was taken. The key must
  // be the full "view.b" to match; otherwise the first view is used.
  const auto two_views = [](std::string key) {
    return [key](qxd::VisualDocument& d) {
      d.default_view = key;
      d.graphs = {graph("ga", {node("exposure", {1.0f}, IdtClass::creative)}),
                  graph("gb", {node("exposure", {2.0f}, IdtClass::creative)})};
      d.views = {view("a", "ga"), view("b", "gb")};
    };
  };
  const std::vector<Case> cases = {
      // Which plane leads.
      {"a sensor plane after others leads them", [](qxd::VisualDocument& d) {
         // The first sensor plane moves to the front and the others keep their order, so "raw2"
         // stays last.
         d.planes = {planar("prev", PlaneRole::preview), planar("raw", PlaneRole::sensor),
                     planar("disp", PlaneRole::display), planar("raw2", PlaneRole::sensor)};
       }, "", {"raw", "prev", "disp", "raw2"}},
      {"no sensor plane: the first one leads", [](qxd::VisualDocument& d) {
         d.planes = {planar("disp", PlaneRole::display), planar("prev", PlaneRole::preview)};
       }, "", {"disp", "prev"}},
      {"no plane at all", [](qxd::VisualDocument& d) { d.planes.clear(); }, "missing 'plane'"},
      // What the primary plane must hold.
      {"the primary plane under a codec", [](qxd::VisualDocument& d) {
         d.planes[0].samples = qxd::WrappedBytes{'j', {1, 2, 3}};
       }, "primary plane is wrapped under codec 'j' — not a bit-packed plane"},
      {"a codec marker that is no character", [](qxd::VisualDocument& d) {
         // A marker byte that is not a printable character appears escaped in the message, so the
         // text stays readable.
         d.planes[0].samples = qxd::WrappedBytes{0xC3, {1, 2, 3}};
       }, "primary plane is wrapped under codec '\\xc3' — not a bit-packed plane"},
      {"a codec on another plane only", [](qxd::VisualDocument& d) {
         // The wrapped plane is stored first but does not lead after the import, so its codec is
         // no obstacle.
         d.planes.insert(d.planes.begin(), planar("disp", PlaneRole::display));
         d.planes[0].samples = qxd::WrappedBytes{'j', {1, 2, 3}};
       }, "", {"raw", "disp"}},
      {"planar samples short of a row", [](qxd::VisualDocument& d) {
         // The shape holds 3 × 2 × 3 = 18 samples, while the plane still claims 4 × 2 pixels in 3
         // channels, which is 24.
         d.planes[0] = planar("raw", PlaneRole::sensor, 3, qxd::Shape64{3, 2, 3});
       }, "primary plane holds 18 samples where 4×2 with 3 channels needs 24"},
      {"one channel's samples for three", [](qxd::VisualDocument& d) {
         d.planes[0] = planar("raw", PlaneRole::sensor, 3, qxd::Shape64{2, 4});
       }, "primary plane holds 8 samples where 4×2 with 3 channels needs 24"},
      {"a mosaic short of its size", [](qxd::VisualDocument& d) { d.planes[0] = mosaic("raw", {2, 3}); },
       "primary plane holds 6 samples where 4×2 as a mosaic needs 8"},
      {"a mosaic of its size", [](qxd::VisualDocument& d) { d.planes[0] = mosaic("raw", {2, 4}); }, ""},
      {"a size over the picture cap", [](qxd::VisualDocument& d) {
         // 2^15 × 2^14 is 2^29 pixels, twice the cap of 2^28. The samples are still those of a 4×2
         // plane, so the size has to be judged before the sample count for this message to appear.
         d.planes[0].width = 1 << 15;
         d.planes[0].height = 1 << 14;
       }, "32768×16384 picture exceeds the limit of 268435456 pixels"},
      // The view transform and the plane's orientation.
      {"orientation 6 and no view", [](qxd::VisualDocument& d) { d.planes[0].orientation = 6; }, "", {"raw"},
       orientation_view_transform(6)},
      {"orientation 6 beside a view stating 3",
       with_orientation(6, {node("orientation", {3.0f}), node("exposure", {0.5f}, IdtClass::creative)}), "",
       {"raw"}, steps({orientation_step(3.0f), exposure_step(0.5f)})},
      {"orientation 6 beside a view without one", with_orientation(6, {node("exposure", {0.5f}, IdtClass::creative)}),
       "", {"raw"}, steps({orientation_step(6.0f), exposure_step(0.5f)})},
      {"orientation 6 beside a view stating 1",
       with_orientation(6, {node("orientation", {1.0f}), node("orientation", {3.0f})}), "", {"raw"},
       steps({orientation_step(6.0f), orientation_step(1.0f), orientation_step(3.0f)})},
      {"orientation 6 beside an orientation step without a value",
       with_orientation(6, {node("orientation"), node("exposure", {0.5f}, IdtClass::creative)}), "", {"raw"},
       steps({orientation_step(6.0f), ViewOp{"orientation", IdtClass::technical, {}}, exposure_step(0.5f)})},
      {"orientation 9 changes nothing", with_orientation(9, {node("exposure", {0.5f}, IdtClass::creative)}), "",
       {"raw"}, steps({exposure_step(0.5f)})},
      {"orientation 9 and no view", [](qxd::VisualDocument& d) { d.planes[0].orientation = 9; }, ""},
      {"a graph of chain nodes only", with_orientation(1, {node("encode", {2.2f})}), ""},
      {"a graph of chain nodes only, orientation 5", with_orientation(5, {node("encode", {2.2f})}), "", {"raw"},
       orientation_view_transform(5)},
      // Which view.
      {"the default view named", two_views("view.b"), "", {"raw"}, steps({exposure_step(2.0f)})},
      {"a default key naming no view: the first", two_views("view.zzz"), "", {"raw"}, steps({exposure_step(1.0f)})},
      {"a bare view name names no view", two_views("b"), "", {"raw"}, steps({exposure_step(1.0f)})},
      {"a view whose graph is missing", [](qxd::VisualDocument& d) {
         d.graphs = {graph("ga", {node("exposure", {1.0f})})};
         // The view names a graph the document does not hold, which leaves the import without a
         // transform instead of failing it.
         d.views = {view("main", "gone")};
       }, ""},
      // The crop.
      {"a crop that fits exactly", cropped({1, 0, 3, 2}), "", {"raw"}, std::nullopt, Ends{1, 0, 4, 2}},
      {"a crop one past the right edge", cropped({1, 0, 4, 2}), ""},
      {"a crop one past the bottom", cropped({0, 1, 4, 2}), ""},
      {"a crop without width", cropped({1, 0, 0, 2}), ""},
      {"a crop without height", cropped({1, 1, 2, 0}), ""},
      {"a crop whose x end wraps 32 bits", cropped({0xFFFFFFFF, 0, 2, 2}), ""},
      {"a crop whose width wraps 32 bits", cropped({2, 0, 0xFFFFFFFF, 2}), ""},
      {"a crop whose y end wraps 32 bits", cropped({0, 0xFFFFFFFE, 4, 3}), ""},
      {"a crop on another plane only", [](qxd::VisualDocument& d) {
         d.planes.insert(d.planes.begin(), planar("disp", PlaneRole::display));
         // This is the display plane, which does not lead, so its crop must not be taken for the
         // picture's.
         d.planes[0].maker_crop = Crop{0, 0, 2, 2};
       }, "", {"raw", "disp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qxd::VisualDocument doc = base_document();
    c.edit(doc);
    // The writer must accept even the broken documents, so that an expected error can come from
    // the import alone.
    const auto bytes = qxd::write_visual_sections(doc);
    ASSERT_TRUE(bytes) << bytes.error();
    const auto got = reimport_visual_document(*bytes);
    if (!c.error.empty()) {
      // If the import succeeds against expectation, the word "imported" stands in for the error
      // and the comparison fails with a clear text.
      EXPECT_EQ(got ? std::string("imported") : got.error(), c.error);
      continue;
    }
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(plane_names(got->document), c.planes);
    EXPECT_EQ(got->view_transform, c.view);
    EXPECT_EQ(got->crop, c.crop);
  }
}

TEST(VisualReimport, ADocumentThatDoesNotOpenGivesItsContainerError) {
  const base::Bytes whole = qxd::write_visual_sections(base_document()).value();
  const base::Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  const base::Bytes not_qxd(64, 0x5A);
  // One input is a real document cut at half its length, the other 64 equal bytes that were never
  // a document.
  for (const base::Bytes& bytes : {cut, not_qxd}) {
    // The expected text comes from opening the same bytes directly, so the test holds whatever the
    // wording and checks that the import passes it on unchanged.
    const auto opened = qxd::open_visual_document(bytes);
    ASSERT_FALSE(opened);
    const auto got = reimport_visual_document(bytes);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), opened.error().display());
  }
}

// Everything but the plane order comes through as the document holds it, the
// samples untouched.
TEST(VisualReimport, TheDocumentComesThroughAsOpened) {
  qxd::VisualDocument doc = base_document();
  // A plane in front of the sensor plane makes the import reorder, so the rest of the document is
  // compared across a real move.
  doc.planes.insert(doc.planes.begin(), planar("prev", PlaneRole::preview, 1));
  doc.planes.push_back(planar("disp", PlaneRole::display));
  doc.capture.emplace();
  doc.capture->make = "Acme";
  doc.capture->model = "A1";
  doc.capture->baseline = -0.5f;
  qxd::Characterization profile;
  profile.target = "qxd_rgb";
  profile.patches = {{"icc:Display", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 21, qxd::ProfileTier::model,
                      IdtClass::absolute, qxd::TransferCurve::linear}};
  doc.characterization = profile;
  doc.xmp = base::Bytes{'<', 'x', '/', '>'};
  const base::Bytes bytes = qxd::write_visual_sections(doc).value();

  // The expectation is the document as the reader returns it, with just the plane order changed by
  // hand: prev, raw, disp becomes raw, prev, disp.
  qxd::VisualDocument want = qxd::open_visual_document(bytes).value();
  std::swap(want.planes[0], want.planes[1]);
  const auto got = reimport_visual_document(bytes);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->document, want);
  // Index 1 is the sensor plane in the order before writing. This compares with the samples first
  // built, so a change made by the writer or reader would show as well.
  EXPECT_EQ(got->document.planes[0].samples, doc.planes[1].samples);
  EXPECT_EQ(got->baseline_exposure, -0.5f);
  EXPECT_EQ(got->document.characterization, doc.characterization);

  // A document opened already goes the same way.
  const auto again = imported_from_document(qxd::open_visual_document(bytes).value());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->document, want);
}

class VisualReimportFiles : public base::testing::SandboxTest {};

// A document file through the import pipeline with its default readers: the
// re-import answers, not the headerless guess.
TEST_F(VisualReimportFiles, ImportReadsADocumentFile) {
  qxd::VisualDocument doc = base_document();
  doc.planes.insert(doc.planes.begin(), planar("disp", PlaneRole::display));
  // The display plane now sits at index 0, so the sensor plane is at 1; these edits have to come
  // after the insert to reach it.
  doc.planes[1].orientation = 8;
  doc.planes[1].maker_crop = std::array<std::uint32_t, 4>{0, 0, 2, 1};
  doc.graphs = {graph("g", {node("exposure", {0.5f}, IdtClass::creative)})};
  doc.views = {view("main", "g")};
  const auto path = root() / "harbour.qxd";
  testing::write_whole(path, qxd::write_visual_sections(doc).value());

  // Counts calls of the fallback reader, since a result alone would not show whether it had been
  // tried.
  int guesses = 0;
  ImportReaders readers;
  // Just this reader is replaced, and it fails if called; the others keep their defaults, which
  // are what the test is about.
  readers.headerless = [&](const std::filesystem::path&, base::ByteView) -> std::expected<ImportedImage, std::string> {
    ++guesses;
    return std::unexpected(std::string("no guess"));
  };
  const auto got = import_image_document(path, readers);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(guesses, 0);
  EXPECT_EQ(plane_names(got->document), (std::vector<std::string>{"raw", "disp"}));
  EXPECT_EQ(got->document.planes[0].samples, doc.planes[1].samples);
  // The plane's orientation 8 comes before the exposure because the view states no orientation of
  // its own.
  EXPECT_EQ(got->view_transform, steps({orientation_step(8.0f), exposure_step(0.5f)}));
  // With the origin at 0, 0 the ends equal the width and height that were set.
  EXPECT_EQ(got->crop, (std::array<std::uint64_t, 4>{0, 0, 2, 1}));
}

}  // namespace
}  // namespace farnu
