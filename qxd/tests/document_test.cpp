#include <gtest/gtest.h>

#include "qxd/builder.hpp"
#include "qxd/document.hpp"

namespace qxd {
namespace {

base::Bytes three_sections() {
  qxd::QxdBuilder b;
  b.add_section_fields("first", {{"n", qxd::QxdType::u(1)}});
  b.add_section_fields("lane", {{"n", qxd::QxdType::u(2)}});
  b.add_section_fields("lane", {{"n", qxd::QxdType::u(3)}});
  return b.build().value();
}

TEST(QxdDocument, SectionsComeBackInTheirStoredOrder) {
  auto sections = parse_qxd_document(three_sections());
  ASSERT_TRUE(sections) << sections.error();
  ASSERT_EQ(sections->size(), 3u);
  const char* names[] = {"first", "lane", "lane"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*sections)[i].name, names[i]);
    EXPECT_EQ((*sections)[i].fields.at(0).values.at(0).as_u64(), i + 1);
  }
}

TEST(QxdDocument, ADocumentThatDoesNotVerifyYieldsNoSections) {
  base::Bytes doc = three_sections();
  doc.back() ^= 0x01;
  auto r = parse_qxd_document(doc);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("verified read: ", 0), 0u) << r.error();
  EXPECT_EQ(parse_qxd_document(base::Bytes{}).error().rfind("verified read: ", 0), 0u);
}

}  // namespace
}  // namespace qxd
