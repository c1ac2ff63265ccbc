/*
 * Pins which value kinds convert to which plain types and the exact error texts of the refusals.
 * The first tests work on single values, the later ones on lists of fields, on words and on table
 * rows. The lookups differ in how they settle duplicates: among fields the first of a name counts,
 * among row cells the last. Some accessors report a refusal as an error with a text, others as an
 * empty optional, and the two sorts do not accept the same kinds.
 */
#include "qxd/conversions.hpp"

#include <gtest/gtest.h>

#include "qxd/schema_error.hpp"

namespace qxd {
namespace {

// One value with the result expected for each target; an empty optional means that the conversion
// must be refused.
struct Conv {
  QxdType value;
  std::optional<std::uint64_t> u8, u16, u32, u64;
  std::optional<bool> boolean;
};

TEST(Conversions, UnsignedTable) {
  const auto none = std::nullopt;
  // For u3 to u6 the kind decides, not the number: u4(7) is refused as u8 although 7 would fit.
  // For u the number decides: 255 converts to u8, 256 needs u16. As booleans, u0, u3 and u are
  // accepted, with nonzero meaning true, while u4 to u6 are refused.
  const Conv cases[] = {
      {QxdType::u0(true), 1, 1, 1, 1, true},
      {QxdType::u0(false), 0, 0, 0, 0, false},
      {QxdType::u3(2), 2, 2, 2, 2, true},
      {QxdType::u4(7), none, 7, 7, 7, none},
      {QxdType::u5(70000), none, none, 70000, 70000, none},
      {QxdType::u6(1ull << 40), none, none, none, 1ull << 40, none},
      {QxdType::u(255), 255, 255, 255, 255, true},
      {QxdType::u(256), none, 256, 256, 256, true},
      {QxdType::u(65536), none, none, 65536, 65536, true},
      {QxdType::u(1ull << 32), none, none, none, 1ull << 32, true},
      {QxdType::u(0, true), 0, 0, 0, 0, false},
      {QxdType::o(5), none, none, none, none, none},
      {QxdType::i3(1), none, none, none, none, none},
      {QxdType::u7(1), none, none, none, none, none},
      {QxdType::f5(1), none, none, none, none, none},
  };
  for (const auto& c : cases) {
    std::string name(c.value.kind_name());
    // The accessors return different integer types, so the result is generic and widened before
    // comparison. An ASSERT in here leaves just the lambda, and the remaining targets are still
    // checked.
    auto check = [&](auto got, std::optional<std::uint64_t> want, std::string_view target) {
      if (want) {
        ASSERT_TRUE(got) << name << " to " << target;
        EXPECT_EQ(static_cast<std::uint64_t>(*got), *want) << name << " to " << target;
      } else {
        ASSERT_FALSE(got) << name << " to " << target;
        EXPECT_EQ(got.error().display(), "Cannot convert " + name + " to " + std::string(target));
        EXPECT_EQ(got.error().variant(), QxdSchemaError::Variant::Custom);
      }
    };
    check(c.value.as_u8(), c.u8, "u8");
    check(c.value.as_u16(), c.u16, "u16");
    check(c.value.as_u32(), c.u32, "u32");
    check(c.value.try_u64(), c.u64, "u64");
    auto b = c.value.as_bool();
    if (c.boolean) {
      ASSERT_TRUE(b) << name;
      EXPECT_EQ(*b, *c.boolean) << name;
    } else {
      ASSERT_FALSE(b) << name;
      EXPECT_EQ(b.error().display(), "Cannot convert " + name + " to bool");
    }
  }
}

TEST(Conversions, OptionalAccessors) {
  // as_u64 takes the kinds o and n, though try_u64 in the table above refuses o. The kinds b, l
  // and z give nothing here either, even with a small number inside.
  EXPECT_EQ(QxdType::o(9).as_u64(), 9u);
  EXPECT_EQ(QxdType::n(3).as_u64(), 3u);
  EXPECT_EQ(QxdType::b(3).as_u64(), std::nullopt);
  EXPECT_EQ(QxdType::l(3).as_u64(), std::nullopt);
  EXPECT_EQ(QxdType::z(9).as_u64(), std::nullopt);
  EXPECT_EQ(QxdType::i3(-2).as_i64(), -2);
  // The largest 64-bit unsigned number has no signed counterpart, so the result is empty instead
  // of wrapping to -1.
  EXPECT_EQ(QxdType::u6(~0ull).as_i64(), std::nullopt);
  EXPECT_EQ(QxdType::u6(5).as_i64(), 5);
}

TEST(Conversions, TextsAndBytes) {
  EXPECT_EQ(QxdType::d("k").as_string().value(), "k");
  EXPECT_EQ(QxdType::a("asc").as_string().value(), "asc");
  EXPECT_EQ(QxdType::u3(1).as_string().error().display(), "Cannot convert u3 to String");

  base::Bytes b32(32, 7), b16(16, 1), b64(64, 2);
  EXPECT_EQ(QxdType::bytes(Kind::ge, b64).crypto_bytes().value(), b64);
  EXPECT_EQ(QxdType::v(3, b16).crypto_bytes().value(), b16);
  EXPECT_EQ(QxdType::bytes(Kind::hP, b32).crypto_bytes().error().display(), "Cannot convert hP to Vec<u8>");
  EXPECT_EQ(QxdType::bytes(Kind::kvf, b16).crypto_bytes().value(), b16);

  auto ok = QxdType::bytes(Kind::hI, b32).as_bytes32();
  ASSERT_TRUE(ok);
  EXPECT_EQ((*ok)[31], 7);
  // The kind is checked apart from the length: hp is an accepted kind with 16 bytes too few, while
  // kp is refused by kind although it has exactly 32 bytes.
  EXPECT_EQ(QxdType::bytes(Kind::hp, b16).as_bytes32().error().display(), "Expected 32 bytes for [u8; 32], got 16");
  EXPECT_EQ(QxdType::bytes(Kind::ge, b64).as_bytes32().error().display(), "Cannot convert ge to [u8; 32]");
  EXPECT_EQ(QxdType::bytes(Kind::kp, b32).as_bytes32().error().display(), "Cannot convert kp to [u8; 32]");
}

TEST(FieldLookups, FirstFieldOfANameCounts) {
  std::vector<QxdField> fields = {
      {"n", {QxdType::a("text"), QxdType::u3(4)}},
      {"n", {QxdType::u3(9)}},
      {"k", {QxdType::o(12)}},
      {"e", {}},
  };
  EXPECT_EQ(fields_named(fields, "n").size(), 2u);
  EXPECT_TRUE(fields_named(fields, "zz").empty());
  // The lookup returns a pointer to the element in the caller's list, not to a copy, so it lasts
  // only as long as that element stays in place.
  EXPECT_EQ(field(fields, "k"), &fields[2]);
  EXPECT_EQ(field(fields, "zz"), nullptr);
  // The lookup goes no further than the first value of the first match: neither the 4 beside the
  // text nor the 9 in the second "n" is used.
  EXPECT_EQ(field_u64(fields, "n"), std::nullopt);  // the first value is a text
  EXPECT_EQ(field_u64(fields, "k"), 12u);
  EXPECT_EQ(field_u64(fields, "e"), std::nullopt);
  EXPECT_EQ(field_str(fields, "n"), "text");
  EXPECT_EQ(field_str(fields, "k"), std::nullopt);
  EXPECT_EQ(field_values(fields, "n")->size(), 2u);
  EXPECT_EQ(field_values_owned(fields, "k").value(), std::vector<QxdType>{QxdType::o(12)});
  // A name that is absent is an error, which keeps it apart from a field that is present with no
  // values, such as "e".
  EXPECT_EQ(field_values(fields, "q").error().display(), "Field 'q' not set");
  EXPECT_EQ(field_values_owned(fields, "q").error(), QxdSchemaError::custom("Field 'q' not set"));
}

TEST(WordParsers, ExactWords) {
  const char* idt[] = {"absolute", "relative", "creative", "technical"};
  const char* transfer[] = {"linear", "srgb", "gamma2", "gamma22"};
  for (std::uint8_t i = 0; i < 4; ++i) {
    // The position in the word list is the number expected: "creative" gives 2 and "gamma2" gives
    // 2.
    EXPECT_EQ(parse_idt_class(idt[i]).value(), i);
    EXPECT_EQ(parse_transfer_name(transfer[i]).value(), i);
  }
  auto bad = parse_transfer_name("Linear");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().variant, VisualMetaError::Variant::BadField);
  EXPECT_EQ(bad.error().display(), "bad field: unknown transfer 'Linear'");
  // Words must match exactly: a capital letter is refused above, and the trailing space here is
  // not trimmed.
  EXPECT_EQ(parse_idt_class("absolute ").error().display(), "bad field: unknown IDT class 'absolute '");
}

TEST(RowCells, LastEntryDecides) {
  std::vector<RowEntry> row = {{"a", {1, 5, {}}}, {"a", {2, 0, {1, 2}}}, {"b", {1, 8, {}}}, {"c", {3, 4, {9}}}};
  // The later "a" hides the earlier one completely, so its number 5 is not used as a fallback when
  // the last entry holds bytes.
  EXPECT_EQ(row_cell_u64(row, "a"), std::nullopt);
  EXPECT_EQ(row_cell_bytes(row, "a"), (base::Bytes{1, 2}));
  EXPECT_EQ(row_cell_u64(row, "b"), 8u);
  EXPECT_EQ(row_cell_bytes(row, "b"), std::nullopt);
  // The entry does carry the number 4, but its first member is 3 and not 1 as in "b", so no number
  // is returned.
  EXPECT_EQ(row_cell_u64(row, "c"), std::nullopt);
  EXPECT_EQ(row_cell_u64(row, "none"), std::nullopt);
}

}  // namespace
}  // namespace qxd
