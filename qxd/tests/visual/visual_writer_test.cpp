/*
 * Writes documents with write_visual_sections, parses the bytes again and checks that nothing was
 * lost: fields, creation time, section hashes and the two document hashes. The expected sections
 * come from a separate visual_sections call on the same document. Further tests cover the text of
 * refusals and the way VisualDocumentBuilder turns name and value pairs into sections.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "primitives/blake3.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/header.hpp"
#include "qxd/visual/document_builder.hpp"
#include "qxd/visual/writer.hpp"
#include "visual_fixture.hpp"

namespace qxd {
namespace {

using testing::full_document;

// Comparing encodings checks the exact stored form, so a NaN matches when its bits are the same.
base::Bytes encoded(const QxdField& f) { return f.encode(); }

// Writes, reads back and compares every section field by field with what was written.
void expect_reads_back(const VisualDocument& doc) {
  auto bytes = write_visual_sections(doc);
  ASSERT_TRUE(bytes) << bytes.error();
  auto want = visual_sections(doc);
  ASSERT_TRUE(want);

  auto header = QxdHeader::parse(*bytes);
  ASSERT_TRUE(header) << header.error();
  EXPECT_EQ(header->file_length, bytes->size());
  EXPECT_EQ(header->creation_time, visual_creation_time(doc));
  EXPECT_FALSE(header->signature);
  // Sizes are asserted before the loop, which uses one index for the expected list, the table of
  // contents and the parsed sections.
  ASSERT_EQ(header->toc.size(), want->size());
  auto sections = parse_toc_sections(header->toc, *bytes, header->header_length);
  ASSERT_TRUE(sections) << sections.error();
  ASSERT_EQ(sections->size(), want->size());
  for (std::size_t i = 0; i < want->size(); ++i) {
    const VisualSection& w = (*want)[i];
    const TocEntry& entry = header->toc[i];
    EXPECT_EQ(entry.name, w.name);
    ASSERT_EQ((*sections)[i].fields.size(), w.fields.size()) << w.name;
    for (std::size_t j = 0; j < w.fields.size(); ++j) {
      // A listed pair has one value, while a QxdField holds a list of them, so the value is
      // wrapped before encoding.
      QxdField written{std::string(w.fields[j].first), {w.fields[j].second}};
      EXPECT_EQ(encoded((*sections)[i].fields[j]), encoded(written)) << w.name << " " << written.name;
    }
    // Every body is hashed in its entry.
    ASSERT_TRUE(entry.hash) << w.name;
    EXPECT_EQ(entry.hash->kind(), Kind::hb);
    // The entry's offset counts from the start of the whole document, not from the end of the
    // header.
    auto body = base::ByteView(*bytes).subspan(entry.offset, entry.size);
    auto digest = primitives::blake3(body);
    EXPECT_TRUE(std::ranges::equal(*entry.hash->bytes_payload(), digest)) << w.name;
  }
  // Both document hashes are filled and check out.
  auto hp = compute_provenance_hash(*bytes);
  ASSERT_TRUE(hp) << hp.error();
  EXPECT_TRUE(std::ranges::equal(*header->provenance_hash.bytes_payload(), *hp));
  ASSERT_TRUE(header->rolling_hash);
  auto hb = compute_rolling_hash(*bytes);
  ASSERT_TRUE(hb) << hb.error();
  EXPECT_TRUE(std::ranges::equal(*header->rolling_hash->bytes_payload(), *hb));
  // Rules out a match that holds only because the stored and the computed hash are both 32 zero
  // bytes.
  EXPECT_FALSE(std::ranges::equal(*header->rolling_hash->bytes_payload(), base::Bytes(32, 0)));
}

TEST(VisualWriter, EverySectionTypeReadsBack) { expect_reads_back(full_document()); }

TEST(VisualWriter, MinimalDocumentReadsBack) {
  VisualDocument d;
  d.capture = VisualCapture{};
  expect_reads_back(d);
  // Written again because the helper keeps its bytes to itself, and the header needs a closer look
  // here.
  auto bytes = write_visual_sections(d);
  ASSERT_TRUE(bytes);
  auto header = QxdHeader::parse(*bytes);
  ASSERT_TRUE(header);
  EXPECT_FALSE(header->creation_time);
  // The empty capture adds no entry, so "visual" stands alone.
  ASSERT_EQ(header->toc.size(), 1u);
  EXPECT_EQ(header->toc[0].name, "visual");
}

TEST(VisualWriter, CaptureTimeIsTheCreationTime) {
  VisualDocument d;
  d.capture = VisualCapture{};
  d.capture->at = 1'234'567;
  auto bytes = write_visual_sections(d);
  ASSERT_TRUE(bytes);
  auto header = QxdHeader::parse(*bytes);
  ASSERT_TRUE(header);
  // The capture's number reaches the header unscaled, through the same OrvenTime::e6 form.
  EXPECT_EQ(header->creation_time, QxdType::e(OrvenTime::e6(1'234'567)));
}

TEST(VisualWriter, RefusalIsTheMessageText) {
  VisualDocument d = full_document();
  d.planes[0].black.clear();
  auto r = write_visual_sections(d);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "plane plane.b0.s0.sensor: black/white length 0/1 != channel count 1");
  // Starting again from the fixture removes the first fault, which could otherwise be reported in
  // place of the second.
  d = full_document();
  d.views[0].space = "\xC3\xA9t\xC3\xA9";
  r = write_visual_sections(d);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "view.main space: the text must be ASCII");
}

// The builder takes names and fields as given: a "tracks" field is accepted under a plane name.
TEST(VisualDocumentBuilder, SectionsFromPairs) {
  VisualDocumentBuilder b;
  FieldPairs fields;
  fields.emplace_back("tracks", QxdType::a(""));
  b.add_section_fields("plane.a.b.c", std::move(fields));
  ASSERT_EQ(b.sections.size(), 1u);
  EXPECT_EQ(b.sections[0].section.name, "plane.a.b.c");
  EXPECT_EQ(b.sections[0].section.fields, (std::vector<QxdField>{QxdField{"tracks", {QxdType::a("")}}}));
  // Hashing is off for a section added this way, whereas write_visual_sections gives every entry a
  // hash.
  EXPECT_FALSE(b.sections[0].hashed);
  FieldPairs visual_fields;
  visual_fields.emplace_back("default_view", QxdType::a("main"));
  // The caller passes fields only; the section name "visual" is filled in by the function.
  QxdSection v = visual_section_new(std::move(visual_fields));
  EXPECT_EQ(v.name, "visual");
  EXPECT_EQ(v.fields.size(), 1u);
}

}  // namespace
}  // namespace qxd
