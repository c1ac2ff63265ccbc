/*
 * Pins how values and sections are checked against a schema, down to the exact error texts. A
 * SectionSchema lists field definitions, each with a name, a type constraint and a required flag,
 * and a TypedSection pairs such a schema with the fields actually held. Parsing and the setters
 * test field names and values against the schema, while required fields are looked for only on
 * encoding, so a section can be read or built up while still incomplete. The tests go from single
 * constraints to error values to whole sections, and most of the section tests share frame_schema.
 */
#include "base/testing/bytes.hpp"
#include "qxd/schema.hpp"

#include <gtest/gtest.h>

#include "test_util.hpp"

namespace qxd {
namespace {

using C = TypeConstraint::Code;

TEST(TypeConstraints, DescriptionsInTableOrder) {
  // Constraints that take an argument build their text from the inner one:
  // orven_time_with(AnySigned) ends in "any signed integer backing", and one_of joins its members
  // with a comma inside brackets. A custom constraint is described by the text it was given, and
  // its predicate plays no part here.
  const std::pair<TypeConstraint, const char*> table[] = {
      {C::AnyUnsigned, "any unsigned integer"},
      {C::AnySigned, "any signed integer"},
      {C::AnyInteger, "any integer"},
      {C::AnyFloat, "any float (f5/f6)"},
      {C::AnyNumeric, "any numeric type"},
      {C::AnyComplex, "any complex number"},
      {C::AnyOrvenTime, "Orven Time (any backing)"},
      {TypeConstraint::orven_time_with(C::AnySigned), "Orven Time with any signed integer backing"},
      {C::AnyString, "any string (x/d/l)"},
      {C::Utf8Text, "UTF-8 text (x)"},
      {C::DictionaryKey, "dictionary key (d)"},
      {C::AsciiText, "ASCII text (a)"},
      {C::AnyHash, "any hash type"},
      {C::ProvenanceHash, "BLAKE3 provenance hash (hp)"},
      {C::RollingHash, "BLAKE3 rolling hash (hb)"},
      {C::ShaHash, "SHA hash (hs)"},
      {C::SmearHash, "smear hash (hm)"},
      {C::SpaghettiHash, "spaghetti hash (hg)"},
      {C::AnyKey, "any cryptographic key"},
      {C::Ed25519Key, "Ed25519 public key (ke)"},
      {C::X25519Key, "X25519 key (kx)"},
      {C::P256Key, "ECDSA P-256 key (kp)"},
      {C::Curve25519Key, "Curve25519 key (kc)"},
      {C::AesKey, "AES key (ka)"},
      {C::AnySignature, "any signature"},
      {C::Ed25519Signature, "Ed25519 signature (ge)"},
      {C::P256Signature, "ECDSA P-256 signature (gp)"},
      {TypeConstraint::tensor_of(C::AnyFloat), "tensor of any float (f5/f6)"},
      {C::BitPackedTensor, "bitpacked tensor (p)"},
      {TypeConstraint::strided_tensor_of(C::Any), "strided tensor of any type"},
      {C::AnyColour, "any colour type"},
      {TypeConstraint::wrapped_data(7), "wrapped data (encoding 7)"},
      {C::AnyWrapped, "any wrapped data"},
      {TypeConstraint::one_of({C::Utf8Text, C::AsciiText}), "one of [UTF-8 text (x), ASCII text (a)]"},
      {TypeConstraint::all_of({}), "all of []"},
      {TypeConstraint::custom("even number", [](const QxdType&) { return true; }), "even number"},
      {C::Any, "any type"},
  };
  // The loop below cannot notice a row missing from the end of the table, so the count is pinned
  // as well.
  ASSERT_EQ(std::size(table), 37u);
  for (std::size_t i = 0; i < std::size(table); ++i) {
    // A row's index must equal the numeric value of its code: AnyUnsigned is 0, AnySigned is 1 and
    // Any, the last row, is 36. A code added in the middle of the enum needs a row at the same
    // place, or the later rows fail here.
    EXPECT_EQ(static_cast<std::size_t>(table[i].first.code()), i);
    EXPECT_EQ(table[i].first.describe(), table[i].second);
  }
}

// The rows sit on the borders between groups. A u0 boolean counts as unsigned but an o value does
// not, and j5 is complex, not numeric. AnyString takes an `a` value although Utf8Text refuses it.
// Some kinds whose names start like a hash, key or signature stay outside the group: hc and hk,
// kk, gr and gH.
TEST(TypeConstraints, Acceptance) {
  const base::Bytes b32(32, 1);
  struct Case {
    TypeConstraint c;
    QxdType v;
    bool accepted;
  };
  // An empty one_of has no member that could match and accepts nothing, while an empty all_of has
  // no member that could refuse and accepts everything. orven_time_with needs a time value whose
  // backing fits, so a plain i6 fails even though it is a signed integer. A vector of floats is
  // not a tensor, so tensor_of refuses it.
  const Case cases[] = {
      {C::AnyUnsigned, QxdType::u0(true), true},
      {C::AnyUnsigned, QxdType::u7(1), true},
      {C::AnyUnsigned, QxdType::o(1), false},
      {C::AnySigned, QxdType::i(1), true},
      {C::AnySigned, QxdType::u3(1), false},
      {C::AnyInteger, QxdType::i7(1), true},
      {C::AnyNumeric, QxdType::f6(1), true},
      {C::AnyNumeric, QxdType::j5({1, 2}), false},
      {C::AnyComplex, QxdType::j6({1, 2}), true},
      {C::AnyOrvenTime, QxdType::e(OrvenTime::f5(1)), true},
      {TypeConstraint::orven_time_with(C::AnySigned), QxdType::e(OrvenTime::e7(5)), true},
      {TypeConstraint::orven_time_with(C::AnySigned), QxdType::e(OrvenTime::f6(5)), false},
      {TypeConstraint::orven_time_with(C::AnyFloat), QxdType::e(OrvenTime::f5(5)), true},
      {TypeConstraint::orven_time_with(C::AnySigned), QxdType::i6(5), false},
      {C::AnyString, QxdType::a("ascii"), true},
      {C::AnyString, QxdType::bytes(Kind::hp, b32), false},
      {C::Utf8Text, QxdType::a("ascii"), false},
      {C::AnyHash, QxdType::bytes(Kind::hV, b32), true},
      {C::AnyHash, QxdType::bytes(Kind::hc, b32), false},
      {C::AnyHash, QxdType::bytes(Kind::hk, b32), false},
      {C::AnyKey, QxdType::bytes(Kind::ka, b32), true},
      {C::AnyKey, QxdType::bytes(Kind::kk, b32), false},
      {C::AnySignature, QxdType::bytes(Kind::gf, b32), true},
      {C::AnySignature, QxdType::bytes(Kind::gr, b32), false},
      {C::AnySignature, QxdType::bytes(Kind::gH, b32), false},
      {TypeConstraint::tensor_of(C::AnyFloat), QxdType::tensor(Tensor({2}, std::vector<std::uint8_t>{1, 2})), true},
      {TypeConstraint::tensor_of(C::AnyFloat), QxdType::vector(std::vector<float>{1}), false},
      {TypeConstraint::strided_tensor_of(C::AnyFloat),
       QxdType::strided(StridedTensor({1}, {1}, std::vector<std::int8_t>{1})), true},
      {C::AnyColour, QxdType::rz(0.5f), true},
      {C::AnyColour, QxdType::colour_constant(Kind::rcb), true},
      {C::AnyColour, QxdType::u3(1), false},
      {TypeConstraint::wrapped_data(3), QxdType::v(3, {}), true},
      {TypeConstraint::wrapped_data(3), QxdType::v(4, {}), false},
      {C::AnyWrapped, QxdType::v(4, {}), true},
      {TypeConstraint::one_of({}), QxdType::u3(1), false},
      {TypeConstraint::all_of({}), QxdType::u3(1), true},
      {TypeConstraint::one_of({C::AsciiText, C::AnyUnsigned}), QxdType::u3(1), true},
      {TypeConstraint::all_of({C::AnyInteger, C::AnySigned}), QxdType::u3(1), false},
      {TypeConstraint::custom("odd", [](const QxdType& v) { return v.as_u64().value_or(0) % 2 == 1; }),
       QxdType::u3(3), true},
      {C::Any, QxdType::op('a', 'b'), true},
  };
  for (const auto& c : cases) {
    // The rows have no names, so a failure prints the constraint's description and the value.
    EXPECT_EQ(c.c.accepts(c.v), c.accepted) << c.c.describe() << " / " << c.v.debug_string();
  }
}

// The predicate sits inside a one_of, inside a field definition, inside a cloned schema. It
// captures the counter by reference, so a count of exactly 1 shows that the clone reaches the same
// counter and that one check runs the predicate once. The counter is declared before the
// constraints because it has to outlive them.
TEST(TypeConstraints, CopiesShareTheCustomPredicate) {
  int calls = 0;
  auto c = TypeConstraint::custom("counted", [&calls](const QxdType&) { ++calls; return true; });
  SectionSchema s{"s", {{"f", TypeConstraint::one_of({c}), false}}, std::nullopt};
  SectionSchema copy = s.clone();
  EXPECT_TRUE(copy.fields[0].constraint.accepts(QxdType::u3(1)));
  EXPECT_EQ(calls, 1);
}

// Each error has two texts. The display text is a sentence with the parts put in as they are,
// while the debug text names the variant and its members and quotes strings. The last row shows
// the difference: the quotes in said "no" stay bare in the display text and get a backslash in the
// debug text.
TEST(SchemaErrors, DisplayAndDebugTexts) {
  struct Case {
    QxdSchemaError e;
    const char* display;
    const char* debug;
  };
  const Case cases[] = {
      {QxdSchemaError::unknown_field("sec", "x", {"a", "b"}),
       "Field 'x' not valid for section 'sec'. Allowed fields: a, b",
       "UnknownField { section: \"sec\", field: \"x\", allowed: [\"a\", \"b\"] }"},
      {QxdSchemaError::missing_field("sec", "tok"), "Required field 'tok' missing in section 'sec'",
       "MissingField { section: \"sec\", field: \"tok\" }"},
      {QxdSchemaError::type_mismatch("sec", "f", "u8", "x"),
       "Type mismatch in section 'sec', field 'f': expected u8, got x",
       "TypeMismatch { section: \"sec\", field: \"f\", expected: \"u8\", got: \"x\" }"},
      {QxdSchemaError::invalid_value("sec", "f", "too big"), "Invalid value for section 'sec', field 'f': too big",
       "InvalidValue { section: \"sec\", field: \"f\", reason: \"too big\" }"},
      {QxdSchemaError::unknown_section("zz"), "Unknown section type 'zz'", "UnknownSection { name: \"zz\" }"},
      {QxdSchemaError::type_constraint_violation("UTF-8 text (x)", "u3"),
       "Type constraint violation: expected UTF-8 text (x), got u3",
       "TypeConstraintViolation { constraint: \"UTF-8 text (x)\", got: \"u3\" }"},
      {QxdSchemaError::custom("said \"no\""), "said \"no\"", "Custom(\"said \\\"no\\\"\")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.e.display(), c.display);
    EXPECT_EQ(c.e.debug(), c.debug);
  }
}

// The order of these definitions matters to the tests. Missing required fields are reported in
// this order, the "Allowed fields" texts list the names in this order, and one test expects "txt"
// at index 2. Only "tok" and "idx" are required.
SectionSchema frame_schema() {
  return SectionSchema{"frame",
                       {{"tok", C::AnyHash, true},
                        {"idx", C::AnyUnsigned, true},
                        {"txt", C::Utf8Text, false},
                        {"flag", C::AnyUnsigned, false}},
                       std::nullopt};
}

TEST(TypedSections, EncodeChecksRequiredFieldsInOrder) {
  TypedSection s{frame_schema(), {}};
  // Both required fields are missing here, yet only "tok" is reported, since it comes first in the
  // schema.
  auto r = s.encode();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), QxdSchemaError::missing_field("frame", "tok"));
  EXPECT_EQ(r.error().display(), "Required field 'tok' missing in section 'frame'");

  // Presence is what counts, not content: a "tok" of 32 zero bytes satisfies the check, and the
  // error moves on to "idx".
  s.fields.push_back({"tok", {QxdType::bytes(Kind::hb, base::Bytes(32, 0))}});
  EXPECT_EQ(s.encode().error(), QxdSchemaError::missing_field("frame", "idx"));
  s.fields.push_back({"idx", {QxdType::u3(1)}});
  // The expected body is the fields in their stored order between brackets, with no section name
  // in front and no separator between fields.
  base::Bytes want{'['};
  for (const auto& f : s.fields) f.encode_into(want);
  want.push_back(']');
  EXPECT_EQ(s.encode().value(), want);

  // A missing optional field is no error, so this section encodes to the bare brackets.
  TypedSection empty{SectionSchema{"e", {{"o", C::Any, false}}, std::nullopt}, {}};
  EXPECT_EQ(empty.encode().value(), (base::Bytes{'[', ']'}));
}

TEST(TypedSections, FieldDefNamesEveryAllowedField) {
  auto schema = frame_schema();
  // The result points into the schema that was passed in and is not a copy, so it may be used only
  // while that schema lives and its field list is unchanged.
  EXPECT_EQ(TypedSection::field_def(schema, "txt").value(), &schema.fields[2]);
  auto r = TypedSection::field_def(schema, "nope");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "Field 'nope' not valid for section 'frame'. Allowed fields: tok, idx, txt, flag");
}

// Three of the four fields are called "flag", one of them without values. All three go and a
// single new one is added at the end, which leaves "idx" first and "flag" second, so a replaced
// field does not keep its old place.
TEST(TypedSections, SetU8ReplacesEveryFieldOfTheName) {
  TypedSection s{frame_schema(),
                 {{"flag", {QxdType::u3(1)}}, {"idx", {QxdType::u3(2)}}, {"flag", {}}, {"flag", {QxdType::u(4)}}}};
  auto r = TypedSection::set_u8(std::move(s), "flag", 9);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->fields.size(), 2u);
  EXPECT_EQ(r->fields[0].name, "idx");
  // The number is stored as u3, whatever type the old values had; one of those removed was a u.
  EXPECT_EQ(r->fields[1], (QxdField{"flag", {QxdType::u3(9)}}));

  EXPECT_EQ(TypedSection::set_u8(*r, "zz", 1).error().variant(), QxdSchemaError::Variant::UnknownField);
  // The name is known this time, but "txt" wants UTF-8 text and the setter offers a u3, so the
  // constraint refuses it.
  auto bad = TypedSection::set_u8(*r, "txt", 1);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().display(), "Type constraint violation: expected UTF-8 text (x), got u3");
}

using testing::enc;
using base::testing::cat;
using base::testing::text;
// "(" name, then the rest as given.
base::Bytes field_open(std::string_view name) { return cat({{'('}, enc(QxdType::d(std::string(name)))}); }

TEST(TypedSections, ParseAcceptsWhitespaceWhereAllowed) {
  // Whitespace is put before the colon, the comma, the closing parenthesis and the closing
  // bracket, and between fields, using space, newline, carriage return and form feed. ParseErrors
  // covers the places where it is refused: right after the opening bracket, after an opening
  // parenthesis and after a colon.
  auto body = cat({text("["), field_open("idx"), text(" :"), enc(QxdType::u3(1)), text("\n,"),
                   enc(QxdType::u(300)), text("\r)\f"), field_open("txt"), text(")"), field_open("extra"),
                   text(":"), enc(QxdType::a("skipped")), text(") ]trailing")});
  auto r = TypedSection::parse(frame_schema(), body);
  ASSERT_TRUE(r) << r.error().display();
  // Three fields are read but two are kept, because "extra" is not in the schema and the default
  // mode drops it. The bytes after the closing bracket are ignored.
  ASSERT_EQ(r->fields.size(), 2u);
  EXPECT_EQ(r->fields[0].name, "idx");
  EXPECT_EQ(r->fields[0].values.size(), 2u);
  EXPECT_EQ(r->fields[1], (QxdField{"txt", {}}));
  EXPECT_EQ(r->schema.name, "frame");

  // The schema requires "tok" and "idx", yet an empty body parses, since parsing does not look for
  // missing fields.
  EXPECT_TRUE(TypedSection::parse(frame_schema(), text("[]"))->fields.empty());
  // A body that names its section.
  auto named = cat({{'['}, enc(QxdType::d("frame")), field_open("flag"), {':'}, enc(QxdType::u3(1)), text(")]")});
  EXPECT_TRUE(TypedSection::parse(frame_schema(), named));
  // Repeated fields are all kept, in order.
  QxdSection twice("frame");
  twice.add_value("flag", QxdType::u3(1)).add_value("flag", QxdType::u3(2));
  base::Bytes twice_body;
  twice.encode_body_into(twice_body);
  // The body comes from the untyped QxdSection encoder, so this also shows that the typed reader
  // understands what that encoder writes.
  EXPECT_EQ(TypedSection::parse(frame_schema(), twice_body)->fields, twice.fields);
}

// Without UnknownFields::refuse an unknown field is dropped silently; with it the whole parse
// fails. The same body goes through both modes, so the mode alone makes the difference.
TEST(TypedSections, RefusingReaderFailsOnAFieldTheSchemaDoesNotName) {
  // Whitespace and a named body, so the refusal is found wherever the field sits.
  auto body = cat({{'['}, enc(QxdType::d("frame")), field_open("idx"), {':'}, enc(QxdType::u3(1)), text(") \n"),
                   field_open("extra"), text(")]")});
  EXPECT_TRUE(TypedSection::parse(frame_schema(), body));
  auto r = TypedSection::parse(frame_schema(), body, UnknownFields::refuse);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "Field 'extra' not valid for section 'frame'. Allowed fields: tok, idx, txt, flag");
  // A control case: the refusing mode must still accept a body whose fields are all in the schema.
  auto known = cat({{'['}, field_open("idx"), {':'}, enc(QxdType::u3(1)), text(")]")});
  EXPECT_TRUE(TypedSection::parse(frame_schema(), known, UnknownFields::refuse));
}

TEST(TypedSections, CheckedSettersAndAppends) {
  TypedSection s{frame_schema(), {{"flag", {QxdType::u3(1)}}, {"idx", {QxdType::u3(2)}}}};
  // The whole value list goes into one new field at the end, and the earlier "flag" is left alone.
  ASSERT_TRUE(s.append_field("flag", {QxdType::u3(3), QxdType::u(4)}));
  // set_field removes the old "idx" and adds the new one at the end. The list goes from flag, idx,
  // flag to flag, flag, idx, and an empty value list is accepted because there is no value to
  // refuse.
  ASSERT_TRUE(s.set_field("idx", {}));
  const std::vector<QxdField> before = s.fields;
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[1], (QxdField{"flag", {QxdType::u3(3), QxdType::u(4)}}));
  EXPECT_EQ(before[2], (QxdField{"idx", {}}));

  // The first value that does not fit is named; nothing changes on a refusal.
  auto bad = s.set_field("flag", {QxdType::u3(5), QxdType::x("no"), QxdType::a("no")});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), QxdSchemaError::type_constraint_violation("any unsigned integer", "x"));
  EXPECT_EQ(s.append_field("zz", {}).error().variant(), QxdSchemaError::Variant::UnknownField);
  EXPECT_EQ(s.fields, before);
}

TEST(TypedSections, ParseErrors) {
  const auto u3 = enc(QxdType::u3(1));
  std::string bad_value;
  {
    // The inner error text is taken from QxdType::parse itself, so the table pins only the words
    // that the section parser puts in front of it.
    base::Bytes b{'!'};
    std::size_t p = 0;
    bad_value = QxdType::parse(b, p).error().display();
  }
  struct Case {
    base::Bytes body;
    std::string text;
  };
  // An unexpected byte is shown as its decimal value, so 'x' appears as Some(120) and ';' as
  // Some(59), and the end of input appears as None. Position 10 counts from the opening bracket:
  // the bracket and parenthesis take bytes 0 and 1, the encoded name "txt" takes 2 to 7, the
  // closing parenthesis is 8, the space is 9 and 'x' is 10. The "extra" row shows that the value
  // of a dropped field must still parse.
  const Case cases[] = {
      {{}, "Expected '[' to start section, found None"},
      {text("x[]"), "Expected '[' to start section, found Some(120)"},
      {text("[ ]"), "Failed to parse section name: " + [] {
         base::Bytes b{' ', ']'};
         std::size_t p = 0;
         return QxdType::parse(b, p).error().display();
       }()},
      {cat({{'['}, u3}), "Expected section name (d), got u3(1)"},
      {cat({{'['}, enc(QxdType::d("other")), {']'}}), "Section name mismatch: expected 'frame', found 'other'"},
      {cat({{'['}, field_open("idx"), {')'}}), "Expected ']' to close section, found None"},
      {cat({{'['}, field_open("txt"), text(") x")}), "Expected '(' to start field at position 10, found Some(120)"},
      {text("[( d"), "Failed to parse field name: " + [] {
         base::Bytes b{' ', 'd'};
         std::size_t p = 0;
         return QxdType::parse(b, p).error().display();
       }()},
      {cat({text("[("), u3, text(")]")}), "Expected field name (d), got u3(1)"},
      {cat({{'['}, field_open("idx")}), "Expected ')' to close field 'idx', found None"},
      {cat({{'['}, field_open("idx"), text(";")}), "Expected ')' to close field 'idx', found Some(59)"},
      {cat({{'['}, field_open("idx"), text(": ")}), "Failed to parse field 'idx' value: " + [] {
         base::Bytes b{' '};
         std::size_t p = 0;
         return QxdType::parse(b, p).error().display();
       }()},
      {cat({{'['}, field_open("idx"), text(":!")}), "Failed to parse field 'idx' value: " + bad_value},
      {cat({{'['}, field_open("extra"), text(":!")}), "Failed to parse field 'extra' value: " + bad_value},
      {cat({{'['}, field_open("idx"), {':'}, u3, {' '}}), "Unexpected end of input while parsing field 'idx'"},
      {cat({{'['}, field_open("idx"), {':'}, u3, {';'}}), "Expected ',' or ')' after value in field 'idx', found Some(59)"},
      {cat({{'['}, field_open("txt"), {':'}, u3, text(")]")}),
       "Type constraint violation: expected UTF-8 text (x), got u3"},
  };
  for (const auto& c : cases) {
    auto r = TypedSection::parse(frame_schema(), c.body);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().display(), c.text);
  }
  // This picks the type violation by its place as the last row, so new rows have to go above it.
  auto violation = TypedSection::parse(frame_schema(), cases[std::size(cases) - 1].body);
  EXPECT_EQ(violation.error(), QxdSchemaError::type_constraint_violation("UTF-8 text (x)", "u3"));
}

}  // namespace
}  // namespace qxd
