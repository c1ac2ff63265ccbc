/*
 * Tests how a table of field rules turns a struct into named fields and a section body back into
 * the struct. Most cases take one path: full_sample is encoded to name and value pairs, without
 * and with alter them, body_of writes the section body, and decode reads it through kSampleTable.
 * Faults become text in sample_fault, so the expected strings show which fault the reader chose
 * when several apply. Two tests go beside that path, one to change the fault order and one to look
 * at the fault before it becomes text.
 */
#include "qxd/record_table.hpp"

#include <gtest/gtest.h>

#include <string>

#include "allocation_watch.hpp"
#include "base/format.hpp"
#include "base/testing/bytes.hpp"
#include "qxd/record_fields.hpp"
#include "qxd/section.hpp"

namespace qxd {
namespace {

using Id = std::array<std::uint8_t, 32>;

// The rules below bind these members. The initial values matter, because a member whose optional
// field is absent keeps what it had before decoding.
struct Sample {
  Id tok{};
  std::uint64_t idx = 0;
  std::optional<std::int64_t> at;
  std::vector<Id> peers;
  base::Bytes blob;
  std::uint64_t weight = 7;  // kept when the field is absent or unreadable
};

// Row order is part of the behaviour: fields are written in this order, and it decides which of
// several damaged rows is reported. The blob row accepts v values tagged 'r' with exactly 4 bytes.
constexpr FieldRule<Sample> kSampleRules[] = {
    field_rule<&Sample::tok, Hash32Codec<Kind::hb>>("tok", FieldNeed::required),
    field_rule<&Sample::idx, UnsignedCodec>("idx", FieldNeed::required),
    field_rule<&Sample::at, E6OrIntegerTimeCodec>("at", FieldNeed::optional),
    repeated_rule<&Sample::peers, Hash32Codec<Kind::ke>>("peer", FieldNeed::optional),
    field_rule<&Sample::blob, WrappedCodec<'r', base::Bytes, 4>>("blob", FieldNeed::required),
    field_rule<&Sample::weight, UnsignedCodec>("weight", FieldNeed::optional),
};

// Absence is tested first because value describes a field that was found. The found and wanted
// sizes are used just for wrong_length.
std::string sample_fault(const RecordFault& f) {
  if (f.missing) return base::format("sample: no {}", f.field);
  switch (f.value.fault) {
    case ReadFault::wrong_kind: return base::format("sample: {} of another kind", f.field);
    case ReadFault::wrong_length:
      return base::format("sample: {} is {} bytes, not {}", f.field, f.value.found, f.value.wanted);
    case ReadFault::out_of_range: return base::format("sample: {} out of range", f.field);
  }
  return {};
}

constexpr RecordTable<Sample> kSampleTable{kSampleRules, &sample_fault};

using base::testing::filled;

// Every member differs from its default (weight is 3, not 7), so a field that is dropped on the
// way cannot pass for one that was read.
Sample full_sample() {
  Sample s;
  s.tok = filled(1);
  s.idx = 70000;
  s.at = -5;
  s.peers = {filled(2), filled(3)};
  s.blob = {9, 8, 7, 6};
  s.weight = 3;
  return s;
}

// Pairs are added in the order given, duplicates included, so a test controls both order and
// repetition.
Bytes body_of(const FieldPairs& fields) {
  QxdSection s("sample");
  for (const auto& [name, value] : fields) s.add_value(name, value);
  Bytes body;
  s.encode_body_into(body);
  return body;
}

// Decoding starts from a fresh Sample, so defaults are visible in the result, and a refused record
// gives its text rather than a half-filled struct.
std::expected<Sample, std::string> decode(const Bytes& body) {
  Sample s;
  if (auto ok = decode_record_body(kSampleTable, body, 0, s); !ok) return std::unexpected(ok.error());
  return s;
}

// Works on its own copy, leaving the caller's pairs intact, and removes every pair of that name.
FieldPairs without(FieldPairs f, std::string_view name) {
  std::erase_if(f, [&](const auto& p) { return p.first == name; });
  return f;
}

// Replaces the first pair of that name in place, or appends when there is none. With the two peers
// of full_sample, the second one stays as it was, and later tests rely on this.
FieldPairs with(FieldPairs f, std::string_view name, QxdType v) {
  for (auto& p : f) {
    if (p.first == name) {
      p.second = std::move(v);
      return f;
    }
  }
  f.emplace_back(name, std::move(v));
  return f;
}

TEST(RecordTable, RoundTripsInTheTablesOrder) {
  const Sample s = full_sample();
  const FieldPairs fields = encode_record_fields(kSampleTable, s);
  std::vector<std::string_view> names;
  for (const auto& p : fields) names.push_back(p.first);
  // The repeated member yields one pair per element, so "peer" appears twice.
  EXPECT_EQ(names, (std::vector<std::string_view>{"tok", "idx", "at", "peer", "peer", "blob", "weight"}));

  auto back = decode(body_of(fields));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->tok, s.tok);
  EXPECT_EQ(back->idx, s.idx);
  EXPECT_EQ(back->at, s.at);
  EXPECT_EQ(back->peers, s.peers);
  EXPECT_EQ(back->blob, s.blob);
  EXPECT_EQ(back->weight, s.weight);

  // An empty optional is left out and reads back empty.
  Sample bare = s;
  bare.at.reset();
  bare.peers.clear();
  const FieldPairs fewer = encode_record_fields(kSampleTable, bare);
  // Of the seven pairs, the time and both peers are gone; tok, idx, blob and weight remain.
  EXPECT_EQ(fewer.size(), 4u);
  auto bare_back = decode(body_of(fewer));
  ASSERT_TRUE(bare_back) << bare_back.error();
  EXPECT_FALSE(bare_back->at);
  EXPECT_TRUE(bare_back->peers.empty());
}

TEST(RecordTable, RefusesEachBadRequiredFieldWithItsText) {
  const FieldPairs good = encode_record_fields(kSampleTable, full_sample());
  struct Case {
    const char* name;
    FieldPairs fields;
    std::string want;
  };
  // The wrong-kind rows keep everything else plausible: the hp value has the right 32 bytes, i(3)
  // is a small positive number, and the 's' blob has the right 4 bytes. So it is the kind or tag
  // alone that refuses them.
  const Case cases[] = {
      {"missing tok", without(good, "tok"), "sample: no tok"},
      {"missing idx", without(good, "idx"), "sample: no idx"},
      {"missing blob", without(good, "blob"), "sample: no blob"},
      {"tok of another kind", with(good, "tok", QxdType::bytes(Kind::hp, Bytes(32, 1))), "sample: tok of another kind"},
      {"idx of another kind", with(good, "idx", QxdType::i(3)), "sample: idx of another kind"},
      {"blob of another algorithm", with(good, "blob", QxdType::v('s', {1, 2, 3, 4})),
       "sample: blob of another kind"},
      {"tok of 31 bytes", with(good, "tok", QxdType::bytes(Kind::hb, Bytes(31, 1))), "sample: tok is 31 bytes, not 32"},
      {"blob of 5 bytes", with(good, "blob", QxdType::v('r', Bytes(5, 1))), "sample: blob is 5 bytes, not 4"},
      // Absence and kind are reported before length, whatever the order of the fields.
      {"short tok and no blob", with(without(good, "blob"), "tok", QxdType::bytes(Kind::hb, Bytes(31, 1))),
       "sample: no blob"},
  };
  for (const Case& c : cases) {
    auto r = decode(body_of(c.fields));
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.want) << c.name;
  }
}

// A table that refuses damaged values first reports them before absences.
TEST(RecordTable, ADamageFirstTableReportsLengthsBeforeAbsences) {
  // The third argument switches the order of reporting; rules and fault text are those of
  // kSampleTable. The first case below uses the same fields that gave "sample: no blob" there.
  static constexpr RecordTable<Sample> damage_first{kSampleRules, &sample_fault, true};
  const FieldPairs good = encode_record_fields(kSampleTable, full_sample());
  struct Case {
    const char* name;
    FieldPairs fields;
    std::string want;
  };
  // A value of another kind counts as damage too, so it also wins over a missing idx.
  const Case cases[] = {
      {"short tok and no blob", with(without(good, "blob"), "tok", QxdType::bytes(Kind::hb, Bytes(31, 1))),
       "sample: tok is 31 bytes, not 32"},
      {"long blob and no idx", with(without(good, "idx"), "blob", QxdType::v('r', Bytes(5, 1))),
       "sample: blob is 5 bytes, not 4"},
      {"no idx and tok of another kind", with(without(good, "idx"), "tok", QxdType::bytes(Kind::hp, Bytes(32, 1))),
       "sample: tok of another kind"},
      // A damaged value refuses in an optional repeated row too, beside good ones.
      {"one short peer", with(good, "peer", QxdType::bytes(Kind::ke, Bytes(31, 1))),
       "sample: peer is 31 bytes, not 32"},
      // Several damaged rows: the table's order decides.
      {"long blob and short peer",
       with(with(good, "blob", QxdType::v('r', Bytes(5, 1))), "peer", QxdType::bytes(Kind::ke, Bytes(33, 1))),
       "sample: peer is 33 bytes, not 32"},
  };
  for (const Case& c : cases) {
    Sample s;
    auto r = decode_record_body(damage_first, body_of(c.fields), 0, s);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.want) << c.name;
  }
}

TEST(RecordTable, ReadsAsTheFieldLookupsDo) {
  const FieldPairs good = encode_record_fields(kSampleTable, full_sample());

  // The first field of a name is the record's.
  FieldPairs twice = good;
  // The extra idx comes last, so reading 1 would mean that a later field had overwritten the
  // first.
  twice.emplace_back("idx", QxdType::u(1));
  EXPECT_EQ(decode(body_of(twice))->idx, 70000u);

  // A field without values counts as absent.
  QxdSection s("sample");
  for (const auto& [name, value] : without(good, "idx")) s.add_value(name, value);
  // The name is present here but carries no value, which has to give the same text as a missing
  // field.
  s.add_field("idx", {});
  Bytes body;
  s.encode_body_into(body);
  EXPECT_EQ(decode(body).error(), "sample: no idx");

  // An optional field that does not read keeps the member's default; unknown fields are skipped.
  auto odd = decode(body_of(with(with(good, "weight", QxdType::a("heavy")), "colour", QxdType::u(1))));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->weight, 7u);

  // Repeated fields keep the ones that read.
  auto peers = decode(body_of(with(good, "peer", QxdType::bytes(Kind::ke, Bytes(31, 0)))));
  ASSERT_TRUE(peers);
  // The bad peer replaced filled(2), so filled(3) is left. The damage-first table refuses a short
  // peer instead.
  EXPECT_EQ(peers->peers, std::vector<Id>{filled(3)});

  // A time stored as a plain integer by older writers.
  EXPECT_EQ(decode(body_of(with(good, "at", QxdType::i(-9))))->at, -9);
}

TEST(RecordTable, BodyFaultsAreTheCursors) {
  Bytes body = body_of(encode_record_fields(kSampleTable, full_sample()));
  // Dropping the last byte removes the closing bracket, so the fields are intact but the section
  // never ends.
  body.pop_back();
  std::size_t pos = 0;
  auto section = QxdSection::parse(body, pos);
  ASSERT_FALSE(section);
  // The record reader must pass on the section parser's own text unchanged, without going through
  // sample_fault.
  EXPECT_EQ(decode(body).error(), section.error());
}

// A body that does not read is told apart from a record it reads and refuses,
// even when the record also lacks a required field.
TEST(RecordTable, ReadingTellsABodyFaultFromARecordFault) {
  const Bytes lacking = body_of(without(encode_record_fields(kSampleTable, full_sample()), "tok"));
  // Returns the error before it becomes text: a variant holding either a RecordFault or the body's
  // message.
  auto read = [](const Bytes& body) {
    auto cursor = SectionCursor::open(body, 0);
    EXPECT_TRUE(cursor);
    Sample s;
    return read_record_fields(kSampleTable, *cursor, s);
  };
  auto refused = read(lacking);
  ASSERT_FALSE(refused);
  const auto* fault = std::get_if<RecordFault>(&refused.error());
  ASSERT_NE(fault, nullptr);
  EXPECT_EQ(fault->field, "tok");
  EXPECT_TRUE(fault->missing);

  Bytes cut = lacking;
  // Now the body is both cut short and lacking tok. The body fault has to win, because a field can
  // be called missing only after the whole body has been read.
  cut.pop_back();
  auto broken = read(cut);
  ASSERT_FALSE(broken);
  const auto* text = std::get_if<std::string>(&broken.error());
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->starts_with("Expected ']'")) << *text;
}

TEST(RecordTable, DecodesWithoutAllocatingForFixedMembers) {
  // No member here owns heap memory, the optional included, so any allocation counted would come
  // from the decoder itself.
  struct Fixed {
    Id tok{};
    std::uint64_t idx = 0;
    std::optional<std::int64_t> at;
  };
  static constexpr FieldRule<Fixed> rules[] = {
      field_rule<&Fixed::tok, Hash32Codec<Kind::hb>>("tok", FieldNeed::required),
      field_rule<&Fixed::idx, UnsignedCodec>("idx", FieldNeed::required),
      field_rule<&Fixed::at, E6OrIntegerTimeCodec>("at", FieldNeed::optional),
  };
  static constexpr RecordTable<Fixed> table{rules, &sample_fault};
  const Bytes body = body_of(encode_record_fields(table, Fixed{filled(4), 12, 99}));
  Fixed out;
  // The watch starts after the body and the output exist, and its count is read straight after
  // decoding, so that setup is not counted.
  testing::AllocationWatch watch;
  auto ok = decode_record_body(table, body, 0, out);
  EXPECT_EQ(watch.count(), 0u);
  ASSERT_TRUE(ok);
  EXPECT_EQ(out.tok, filled(4));
  EXPECT_EQ(out.at, 99);
}

}  // namespace
}  // namespace qxd
