/*
 * Setting a field on a schema-typed section either drops the old entry and appends the new one, or
 * is refused and changes nothing. Both section tests start from a fresh record() and compare the
 * whole ordered field list, so position counts as much as content. The last test exercises the
 * value builders alone, without a section.
 */
#include "yelb/field_setters.hpp"

#include <gtest/gtest.h>

namespace yelb {
namespace {

using qxd::Kind;
using qxd::QxdField;
using qxd::QxdType;
using Code = qxd::TypeConstraint::Code;

qxd::TypedSection record() {
  qxd::SectionSchema schema{"contact",
                            {{"name", Code::Utf8Text, false},
                             {"era_weave_due", Code::AnyUnsigned, false},
                             {"woven", Code::Any, false},
                             {"refused_device", Code::Ed25519Key, false},
                             {"pubkey", Code::Ed25519Key, false}},
                            std::nullopt};
  // Only name and pubkey are present at the start, and pubkey has an empty value list, so a setter
  // may find its field there or not.
  return qxd::TypedSection{std::move(schema), {{"name", {QxdType::x("Ana")}}, {"pubkey", {}}}};
}

QxdType key(std::uint8_t v) {
  std::array<std::uint8_t, 32> k;
  k.fill(v);
  return ed25519_key_value(k);
}

TEST(FieldSetters, EachSetterReplacesItsFieldAtTheEnd) {
  auto s = record();
  ASSERT_TRUE(section_set_value(s, "name", QxdType::x("Bo")));
  // 300 is 0x012C, too big for one byte, so it encodes as u4 with the two bytes 01 2C.
  ASSERT_TRUE(section_set_era_weave_due(s, 300));
  ASSERT_TRUE(section_set_flag(s, "woven"));
  ASSERT_TRUE(section_set_refused_devices(s, {key(1), key(2)}));
  ASSERT_TRUE(section_set_value(s, "name", QxdType::x("Cy")));  // twice: the second wins, last
  // pubkey comes first because no setter touched it; name, first in record(), moved behind the
  // rest.
  const std::vector<QxdField> want = {
      {"pubkey", {}},
      {"era_weave_due", {QxdType::u(300)}},
      {"woven", {QxdType::u0(true)}},
      {"refused_device", {key(1), key(2)}},
      {"name", {QxdType::x("Cy")}},
  };
  EXPECT_EQ(s.fields, want);
  // The due time is written in the narrowest width.
  EXPECT_EQ(s.fields[1].values[0].encode(), (base::Bytes{'u', '4', 0x01, 0x2C}));

  // An empty list keeps the field with no values instead of removing it, and still replaces the
  // two-key entry.
  ASSERT_TRUE(section_set_refused_devices(s, {}));
  EXPECT_EQ(s.fields.back(), (QxdField{"refused_device", {}}));
  EXPECT_EQ(std::count_if(s.fields.begin(), s.fields.end(), [](const QxdField& f) { return f.name == "refused_device"; }),
            1);
}

TEST(FieldSetters, RefusalsLeaveTheSectionAsItWas) {
  auto s = record();
  const auto before = s.fields;
  auto unknown = section_set_flag(s, "muted");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().display(),
            "Field 'muted' not valid for section 'contact'. Allowed fields: name, era_weave_due, woven, "
            "refused_device, pubkey");
  // The second value has a key's 32 bytes but kind hb, so kind decides, and the valid first key
  // must not be stored either.
  auto wrong = section_set_refused_devices(s, {key(1), QxdType::bytes(Kind::hb, base::Bytes(32, 0))});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().display(), "Type constraint violation: expected Ed25519 public key (ke), got hb");
  EXPECT_FALSE(section_set_value(s, "era_weave_due", QxdType::x("soon")));
  EXPECT_EQ(s.fields, before);

  const YelbError e = schema_error_to_yelb(wrong.error());
  EXPECT_EQ(e.kind, YelbError::Kind::Parse);
  EXPECT_EQ(e.text, wrong.error().display());
}

TEST(FieldSetters, KeyAndTensorValues) {
  std::array<std::uint8_t, 32> k{};
  k[0] = 7;
  const QxdType v = ed25519_key_value(k);
  EXPECT_EQ(v.kind(), Kind::ke);
  EXPECT_EQ(*v.bytes_payload(), base::Bytes(k.begin(), k.end()));

  const QxdType t = tensor_from_shape({2, 3}, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6});
  const auto* tensor = t.get_if<qxd::Tensor>();
  ASSERT_NE(tensor, nullptr);
  EXPECT_EQ(tensor->shape(), (qxd::Shape64{2, 3}));
  EXPECT_EQ(tensor->element_type(), qxd::ElementType::u3);
  // Shape {2, 3} needs 2 * 3 = 6 elements; five end the process instead of returning an error.
  EXPECT_DEATH(tensor_from_shape({2, 3}, std::vector<std::uint8_t>{1, 2, 3, 4, 5}), "doesn't match shape");
}

}  // namespace
}  // namespace yelb
