/*
 * Builds small documents and checks the whole report that inspect_document makes of them, colours
 * included. A document that fails verification gives an error and no partial report.
 */
#include <gtest/gtest.h>

#include "qxd/builder.hpp"
#include "qxd/inspect/inspect.hpp"
#include "qxd/inspect/theme.hpp"

namespace qxd {
namespace {

TEST(InspectDocument, EverySectionAndFieldOnItsOwnLineWithValuesInTheirMarkerColours) {
  QxdBuilder b;
  b.add_section_fields("log", {{"level", QxdType::u3(2)}, {"msg", QxdType::d("hello")}});
  b.add_section_fields("tail", {{"delta", QxdType::i3(-3)}});
  const auto text = inspect_document(b.build().value());
  ASSERT_TRUE(text) << text.error();
  const InspectorTheme& t = inspector_theme();
  // Lines are joined by line feeds with none at the end. A value's colour follows its kind:
  // count_mark for u3, text_mark for d and signed_mark for i3.
  const std::string want = rgb_text("[log]", t.frame) + "\n  " + rgb_text("level", t.label) + ": " +
                           rgb_text(QxdType::u3(2).debug_string(), t.count_mark) + "\n  " + rgb_text("msg", t.label) +
                           ": " + rgb_text(QxdType::d("hello").debug_string(), t.text_mark) + "\n" +
                           rgb_text("[tail]", t.frame) + "\n  " + rgb_text("delta", t.label) + ": " +
                           rgb_text(QxdType::i3(-3).debug_string(), t.signed_mark);
  EXPECT_EQ(*text, want);
}

TEST(InspectDocument, BytesThatDoNotVerifyAreAnError) {
  QxdBuilder b;
  b.add_section_fields("log", {{"n", QxdType::u(1)}});
  base::Bytes doc = b.build().value();
  // One flipped bit in the last byte is enough for the verified read to refuse the document.
  doc.back() ^= 0x01;
  const auto text = inspect_document(doc);
  ASSERT_FALSE(text);
  // rfind with position 0 tests for a prefix, leaving the detail after it open.
  EXPECT_EQ(text.error().rfind("verified read: ", 0), 0u) << text.error();
}

}  // namespace
}  // namespace qxd
