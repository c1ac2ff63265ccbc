// The writer leaves plane samples where they lie and copies them only into the
// document: its bytes must equal those of the general builder fed the copied lists.

#include <gtest/gtest.h>

#include "qxd/builder.hpp"
#include "qxd/visual/writer.hpp"
#include "visual_fixture.hpp"

namespace qxd {
namespace {

// The reference side of the comparison: takes the list with samples copied into the fields and
// lets QxdBuilder lay it out. The creation time comes from the document and every section is
// hashed, as the visual writer does, or the bytes could not match.
base::Bytes through_general_builder(const VisualDocument& doc) {
  auto sections = visual_sections(doc);
  EXPECT_TRUE(sections);
  if (!sections) return {};
  QxdBuilder builder = QxdBuilder::without_creation_time();
  builder.creation_time = visual_creation_time(doc);
  builder.hash_all_sections = true;
  for (VisualSection& s : *sections) {
    // Only names and fields are passed on, so samples held outside the fields would be lost from
    // the output.
    EXPECT_FALSE(s.borrowed_samples);
    builder.add_section_fields(s.name, std::move(s.fields));
  }
  auto bytes = builder.build();
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes ? *bytes : base::Bytes{};
}

// Makes a plane whose samples fit its width, height and depth exactly, so the size check accepts
// it.
VisualPlane packed_plane(std::string b, std::uint64_t width, std::uint64_t height, std::uint8_t depth) {
  VisualPlane p = testing::small_plane("b0", std::move(b), "sensor", 1);
  p.width = width;
  p.height = height;
  p.depth = depth;
  // Rounds up to whole bytes: 3 x 3 at 12 bits is 108 bits, so (108 + 7) / 8 gives 14 bytes, and a
  // single 1-bit sample takes 1.
  const std::uint64_t bytes = (width * height * depth + 7) / 8;
  base::Bytes data(bytes);
  // The pattern starts 7, 138, 13 and repeats only after 256 bytes, so shifted or swapped samples
  // show up in the comparison.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + 7);
  p.samples = BitPackedTensor{depth, {height, width}, std::move(data)};
  return p;
}

TEST(VisualWriterPaths, BorrowedSamplesWriteTheGeneralBuildersBytes) {
  std::vector<std::pair<std::string, VisualDocument>> cases;
  cases.emplace_back("full", testing::full_document());
  VisualDocument minimal;
  minimal.capture = VisualCapture{};
  cases.emplace_back("minimal", minimal);
  VisualDocument one;
  one.planes = {packed_plane("s0", 4, 2, 16)};
  cases.emplace_back("one small plane", one);
  VisualDocument odd;
  odd.planes = {packed_plane("s0", 3, 3, 12), packed_plane("s1", 1, 1, 1)};
  cases.emplace_back("odd bit depths", odd);
  VisualDocument mixed = testing::full_document();
  // Bodies past 64 KiB take the hashes from one shared tree; lengths cross
  // encoded-width steps of the offsets and lengths.
  mixed.planes.push_back(packed_plane("s2", 300, 200, 16));
  // The plane s2 above has 300 * 200 * 2 = 120000 bytes of samples, well past 64 KiB; this one has
  // 129.
  mixed.planes.push_back(packed_plane("s3", 129, 1, 8));
  cases.emplace_back("mixed with a large plane", mixed);
  for (const auto& [what, doc] : cases) {
    SCOPED_TRACE(what);
    auto fast = write_visual_sections(doc);
    ASSERT_TRUE(fast) << fast.error();
    EXPECT_EQ(*fast, through_general_builder(doc));
  }
}

TEST(VisualWriterPaths, BorrowedListKeepsTheSamplesOutOfTheFields) {
  VisualDocument d;
  d.planes = {packed_plane("s0", 4, 2, 16)};
  auto borrowed = visual_sections_borrowing_samples(d);
  ASSERT_TRUE(borrowed);
  // Planes come last in the list, and this document has just one.
  const VisualSection& plane = borrowed->back();
  ASSERT_TRUE(plane.borrowed_samples);
  const auto& samples = std::get<BitPackedTensor>(d.planes[0].samples);
  // Equal pointers prove that nothing was copied. The document must therefore outlive the borrowed
  // list.
  EXPECT_EQ(plane.borrowed_samples->data.data(), samples.data.data());
  for (const auto& [field, value] : plane.fields) EXPECT_NE(field, "samples");
}

// The plane needs 16 bytes and has 15. Borrowing must not skip the size check, and both ways of
// listing have to give the same message.
TEST(VisualWriterPaths, BorrowedListRefusesSamplesThatDoNotFitTheShape) {
  VisualDocument d;
  d.planes = {packed_plane("s0", 4, 2, 16)};
  std::get<BitPackedTensor>(d.planes[0].samples).data.pop_back();
  auto borrowed = visual_sections_borrowing_samples(d);
  ASSERT_FALSE(borrowed);
  EXPECT_EQ(borrowed.error().display(), visual_sections(d).error().display());
}

}  // namespace
}  // namespace qxd
