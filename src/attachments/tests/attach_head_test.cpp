/*
 * Checks that an attachment head survives building and parsing, and how the parser treats input
 * the builder would not write. Odd single fields must fall back to defaults while the rest of the
 * head still reads; a document that is damaged or holds no head must give nothing at all. Expected
 * heads are compared whole, so a field that should have stayed at its default is checked too.
 */
#include "qorvat/attachments/attach_head.hpp"

#include <gtest/gtest.h>

#include "qxd/builder.hpp"

namespace qorvat::attachments {
namespace {

using types::AttachKind;

// Writes the fields straight into the head section without build_attachment_head, which is what
// lets a test use wrong types and out-of-range values.
base::Bytes head_document(qxd::FieldPairs fields) {
  qxd::QxdBuilder b;
  b.add_section_fields(kAttachHeadSection, std::move(fields));
  return b.build().value();
}

TEST(AttachHead, WhatIsBuiltReadsBack) {
  HeadFields f{"photo.jpg", AttachKind::Image, std::pair{4000u, 3000u}, base::Bytes{24, 18, 1, 2, 3}, base::Bytes{9, 9}};
  const auto doc = build_attachment_head(f);
  ASSERT_TRUE(doc) << doc.error();
  const auto head = parse_attachment_head(*doc);
  ASSERT_TRUE(head);
  // The fifth value is true here, where a size was given, and false in the bare head below.
  EXPECT_EQ(*head, (AttachHead{"photo.jpg", AttachKind::Image, 4000, 3000, true, base::Bytes{24, 18, 1, 2, 3},
                               base::Bytes{9, 9}}));
  // Without a picture: no size, no micro, no preview.
  const auto bare = parse_attachment_head(build_attachment_head({"notes.zip", AttachKind::Archive, {}, {}, {}}).value());
  ASSERT_TRUE(bare);
  EXPECT_EQ(*bare, (AttachHead{"notes.zip", AttachKind::Archive, 0, 0, false, std::nullopt, std::nullopt}));
}

TEST(AttachHead, OddFieldsReadAsLittleAsTheySay) {
  struct Case {
    const char* name;
    qxd::FieldPairs fields;
    AttachHead want;
  };
  // Width and height count only as a pair: a zero, a missing side or 2^32, one more than 32 bits
  // can hold, drops both to 0. An unknown kind reads like a missing one, as File, and a micro or
  // preview of the wrong type counts as absent.
  const Case cases[] = {
      {"kind 12", {{"name", qxd::QxdType::x("a")}, {"kind", qxd::QxdType::u(12)}}, {"a", AttachKind::File}},
      {"kind missing", {{"name", qxd::QxdType::x("a")}}, {"a", AttachKind::File}},
      {"name not text", {{"name", qxd::QxdType::u(5)}, {"kind", qxd::QxdType::u(5)}}, {"", AttachKind::Text}},
      {"w zero", {{"kind", qxd::QxdType::u(1)}, {"w", qxd::QxdType::u(0)}, {"h", qxd::QxdType::u(30)}},
       {"", AttachKind::Image, 0, 0, false}},
      {"h past 32 bits",
       {{"kind", qxd::QxdType::u(1)}, {"w", qxd::QxdType::u(30)}, {"h", qxd::QxdType::u(std::uint64_t{1} << 32)}},
       {"", AttachKind::Image, 0, 0, false}},
      {"h missing", {{"kind", qxd::QxdType::u(1)}, {"w", qxd::QxdType::u(30)}}, {"", AttachKind::Image}},
      {"micro as hb", {{"micro", qxd::QxdType::bytes(qxd::Kind::hb, {1, 1, 7, 7, 7})}},
       {"", AttachKind::File, 0, 0, false, base::Bytes{1, 1, 7, 7, 7}}},
      {"micro as text, preview as wrapped",
       {{"micro", qxd::QxdType::x("no")}, {"preview", qxd::QxdType::v('a', {1})}}, {"", AttachKind::File}},
  };
  for (const Case& c : cases) {
    const auto head = parse_attachment_head(head_document(c.fields));
    // The parse itself has to succeed: one bad field must not cost the whole head.
    ASSERT_TRUE(head) << c.name;
    EXPECT_EQ(*head, c.want) << c.name;
  }
}

TEST(AttachHead, DocumentsThatAreNoHeadGiveNothing) {
  // A well-formed document whose only section is a different one.
  qxd::QxdBuilder other;
  other.add_section_fields("image", {{"pixels", qxd::QxdType::v('a', {1})}});
  base::Bytes tampered = build_attachment_head({"x", AttachKind::Text, {}, base::Bytes{'h', 'i'}, {}}).value();
  // One flipped bit near the end is enough: the parser must reject the document, not return a
  // changed head.
  tampered[tampered.size() - 3] ^= 0x01;
  const base::Bytes cases[] = {{}, {0x52, 0xC3, 0x85, 0x3C}, other.build().value(), tampered};
  for (const base::Bytes& doc : cases) EXPECT_FALSE(parse_attachment_head(doc));
}

}  // namespace
}  // namespace qorvat::attachments
