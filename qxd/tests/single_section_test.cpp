// The single-section writer gives the bytes the general builder gives, hashes
// included, over names, field counts, times and lengths that change the widths of
// the header's numbers.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qxd/builder.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/single_section.hpp"

namespace qxd {
namespace {

base::Bytes built(std::int64_t ticks, const QxdSection& section) {
  auto b = QxdBuilder::without_creation_time();
  b.with_creation_time(QxdType::e(OrvenTime::e6(ticks))).add_section(section);
  return b.build().value();
}

base::Bytes written(std::int64_t ticks, const QxdSection& section) {
  base::Bytes fields;
  for (const QxdField& f : section.fields) f.encode_into(fields);
  base::Bytes out = {0xAA, 0xBB};  // whatever the buffer held before stays
  const std::size_t start = out.size();
  const HashSlotOffsets slots = append_single_section_document(out, ticks, section.name, section.fields.size(), fields);
  fill_document_hashes(std::span<std::uint8_t>(out).subspan(start), slots);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(out[1], 0xBB);
  return base::Bytes(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}

QxdSection section_of(std::string name, std::size_t fields, std::size_t text_length) {
  QxdSection s(std::move(name));
  for (std::size_t i = 0; i < fields; ++i) s.add_value("f", QxdType::u(i));
  if (text_length > 0) s.add_value("t", QxdType::d(std::string(text_length, 'q')));
  return s;
}

TEST(SingleSection, SameBytesAsTheBuilder) {
  struct Case {
    std::int64_t ticks;
    QxdSection section;
  } cases[] = {
      {0, section_of("a", 1, 0)},
      {-1, section_of("log", 3, 10)},
      {INT64_MAX, section_of("x.y_z", 2, 0)},
      {INT64_MIN, section_of("log", 1, 0)},
      {1'234'567'890'123, section_of(std::string(300, 'n'), 1, 0)},  // a header past 255 bytes
      {7, section_of("many", 300, 0)},                               // a count past 255
      {7, section_of("big", 1, 70'000)},                             // lengths past 65,535
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written(c.ticks, c.section), built(c.ticks, c.section)) << c.section.name.size();
  }
}

TEST(SingleSection, EveryLengthAcrossTheWidthSteps) {
  // The file length passes 255 and the header's numbers change width on the way.
  for (std::size_t n = 0; n < 400; ++n) {
    const QxdSection s = section_of("log", 2, n);
    ASSERT_EQ(written(5, s), built(5, s)) << n;
  }
  // The header length itself passes 255 (a long section name) ...
  for (std::size_t n = 120; n < 220; ++n) {
    const QxdSection s = section_of(std::string(n, 'k'), 1, 0);
    ASSERT_EQ(written(5, s), built(5, s)) << n;
  }
  // ... and the file length 65,535.
  for (std::size_t n = 65'300; n < 65'540; ++n) {
    const QxdSection s = section_of("log", 1, n);
    ASSERT_EQ(written(5, s), built(5, s)) << n;
  }
}

TEST(SingleSection, SignatureLikeBytesReadAsZerosForTheProvenanceHash) {
  // A "ge" run with a one-byte length inside a value: the provenance hash reads its
  // payload as zeros, as it does in every document.
  QxdSection s("log");
  s.add_value("v", QxdType::u(0x6765'3301'AABB'0000ull));
  const base::Bytes doc = written(9, s);
  EXPECT_EQ(doc, built(9, s));
  base::Bytes zeroed = doc;
  zero_signature_values(zeroed);
  ASSERT_NE(zeroed, doc);  // the case holds such a run
  auto hp = compute_provenance_hash(doc);
  ASSERT_TRUE(hp);
  auto at = locate_hash_slot(doc);
  ASSERT_TRUE(at);
  EXPECT_TRUE(std::equal(hp->begin(), hp->end(), doc.begin() + static_cast<std::ptrdiff_t>(at->offset)));
}

TEST(SingleSection, ManyInOneBufferHashAsOneAtATime) {
  // Documents of many lengths (some past one BLAKE3 chunk, one with a signature-like
  // run) back to back, then hashed together: each as its own builder makes it.
  std::vector<QxdSection> sections;
  for (std::size_t n = 0; n < 40; ++n) sections.push_back(section_of("log", 1 + n % 3, n * 37));
  QxdSection odd("log");
  odd.add_value("v", QxdType::u(0x6765'3301'AABB'0000ull));
  sections.insert(sections.begin() + 5, odd);
  base::Bytes buffer;
  std::vector<PlacedDocument> placed;
  for (const QxdSection& s : sections) {
    base::Bytes fields;
    for (const QxdField& f : s.fields) f.encode_into(fields);
    const std::size_t at = buffer.size();
    const HashSlotOffsets slots = append_single_section_document(buffer, 3, s.name, s.fields.size(), fields);
    placed.push_back({at, buffer.size() - at, slots});
  }
  fill_document_hashes_many(buffer, placed);
  base::Bytes expected;
  for (const QxdSection& s : sections) {
    const base::Bytes one = built(3, s);
    expected.insert(expected.end(), one.begin(), one.end());
  }
  EXPECT_EQ(buffer, expected);
}

}  // namespace
}  // namespace qxd
