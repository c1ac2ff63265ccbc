// Record tables with fields of several values, and records written into a
// schema-bound section.
#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "qxd/record_fields.hpp"
#include "qxd/record_table.hpp"
#include "qxd/section.hpp"

namespace qxd {
namespace {

using base::testing::filled;

// Pairs are kept in a vector, so their order survives a round trip.
struct Tally {
  std::optional<std::string> title;
  std::vector<std::pair<std::array<std::uint8_t, 32>, std::uint64_t>> counts;  // "count": a key and a number
};

// Both values are read before anything is appended, so a field that fails leaves the Tally as it
// was. A field with fewer than two values reports wrong_kind, and values after the second are not
// looked at. The cursor is copied because the view is const.
std::expected<void, ValueFault> read_count(const FieldView& f, Tally& t) {
  ValueCursor values = f.values;
  const auto key = values.next();
  const auto number = values.next();
  if (!key || !number) return std::unexpected(fault_of(ReadFault::wrong_kind));
  auto k = Hash32Codec<Kind::hb>::read(*key);
  if (!k) return std::unexpected(k.error());
  auto n = UnsignedCodec::read(*number);
  if (!n) return std::unexpected(n.error());
  t.counts.emplace_back(*k, *n);
  return {};
}

// Writes one field per pair, with the key first and the number second as read_count expects; an
// empty list writes no field. The name comes from the rule.
void write_counts(const Tally& t, std::string_view name, std::vector<FieldValues>& out) {
  for (const auto& [k, n] : t.counts) {
    FieldValues& f = out.emplace_back(FieldValues{name, {}});
    f.values.push_back(Hash32Codec<Kind::hb>::write(k));
    f.values.push_back(UnsignedCodec::write(n));
  }
}

// Reading accepts whatever text() accepts and copies it into an owned string. Writing produces
// kind a.
struct TitleCodec {
  using type = std::string;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    auto t = v.text();
    if (!t) return std::unexpected(fault_of(t.error()));
    return std::string(*t);
  }
  static QxdType write(const type& s) { return QxdType::a(s); }
};

constexpr FieldRule<Tally> kTallyRules[] = {
    field_rule<&Tally::title, TitleCodec>("title", FieldNeed::optional),
    repeated_values_rule("count", FieldNeed::optional, &read_count, &write_counts),
};
std::string tally_fault(const RecordFault& f) { return std::string(f.field); }
constexpr RecordTable<Tally> kTallyTable{kTallyRules, &tally_fault};

// Just the title constraint varies between callers, so a test can make that one field acceptable
// or not.
SectionSchema tally_schema(TypeConstraint title) {
  SectionSchema s;
  s.name = "tally";
  s.fields.push_back(FieldSpec{"title", std::move(title), false, {}, {}});
  s.fields.push_back(FieldSpec{"count", TypeConstraint::Code::Any, false, {}, {}});
  return s;
}

Bytes tally_body(const std::vector<FieldValues>& fields) {
  QxdSection s("tally");
  for (const auto& f : fields) s.add_field(f.name, f.values);
  Bytes out;
  s.encode_body_into(out);
  return out;
}

TEST(RecordValues, FieldsOfSeveralValuesRoundTrip) {
  Tally t;
  t.title = "votes";
  t.counts = {{filled(1), 3}, {filled(2), 70000}};
  const auto fields = encode_record_field_values(kTallyTable, t);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[1].name, "count");
  EXPECT_EQ(fields[1].values.size(), 2u);

  // A field whose values do not read is skipped; the others still load.
  auto with_short = fields;
  // This count has a key but no number, and it sits before the good ones, so stopping at the first
  // bad field would lose both.
  with_short.insert(with_short.begin() + 1, FieldValues{"count", {QxdType::bytes(Kind::hb, Bytes(32, 9))}});
  Tally back;
  ASSERT_TRUE(decode_record_body(kTallyTable, tally_body(with_short), 0, back));
  EXPECT_EQ(back.title, "votes");
  EXPECT_EQ(back.counts, t.counts);
}

TEST(RecordValues, SetIntoASchemaSectionReplacesSinglesAndAppendsRepeats) {
  Tally t;
  t.title = "new";
  t.counts = {{filled(1), 1}, {filled(2), 2}};
  // The section starts with an older title and count, to show that a single-valued rule replaces
  // while a repeated one appends.
  TypedSection section{tally_schema(TypeConstraint::Code::AnyString), {}};
  ASSERT_TRUE(section.set_field("title", {QxdType::a("old")}));
  ASSERT_TRUE(section.append_field("count", {QxdType::u(0)}));
  ASSERT_TRUE(set_record_fields(kTallyTable, t, section));
  // One earlier count, the new title and two new counts make four.
  ASSERT_EQ(section.fields.size(), 4u);
  EXPECT_EQ(section.fields[0].name, "count");  // the earlier count stays; the old title was replaced
  EXPECT_EQ(section.fields[1].values, std::vector<QxdType>{QxdType::a("new")});
  EXPECT_EQ(section.fields[2].values.size(), 2u);

  // The title must now be unsigned, so the text "new" violates the schema. The title's rule comes
  // first in the table, and its failure also keeps the counts, which the schema would allow, from
  // being written.
  TypedSection refusing{tally_schema(TypeConstraint::Code::AnyUnsigned), {}};
  auto r = set_record_fields(kTallyTable, t, refusing);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().variant(), QxdSchemaError::Variant::TypeConstraintViolation);
  EXPECT_TRUE(refusing.fields.empty());
}

}  // namespace
}  // namespace qxd
