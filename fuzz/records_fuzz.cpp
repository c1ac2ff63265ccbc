// Untrusted section bodies through the record-table decoder. A body the section
// reader refuses is refused with its error; a record that decodes holds what the
// section's fields hold (first field of a name, first value), is written again and
// reads back the same.

#include <optional>

#include "harness.hpp"
#include "qxd/record_fields.hpp"
#include "qxd/section.hpp"

namespace {

using qxd::FieldNeed;
using qxd::Kind;
using qxd::QxdSection;
using qxd::QxdType;
using Id = std::array<std::uint8_t, 32>;

// The required members are plain values and the optional ones can be empty, matching the needs in
// kRules. A member added here without a rule there would stay at its default in both decoded
// records, so the round-trip comparison would not notice it.
struct Record {
  Id tok{};
  std::uint64_t idx = 0;
  std::optional<std::int64_t> at;
  std::vector<Id> peers;
  std::optional<base::Bytes> blob;
  std::optional<std::uint64_t> weight;

  friend bool operator==(const Record&, const Record&) = default;
};

// The names are looked up again as literals in check_against_section, so a rename has to be made
// in both places. The repeated field is called "peer" in the section although its member is peers.
constexpr qxd::FieldRule<Record> kRules[] = {
    qxd::field_rule<&Record::tok, qxd::Hash32Codec<Kind::hb>>("tok", FieldNeed::required),
    qxd::field_rule<&Record::idx, qxd::UnsignedCodec>("idx", FieldNeed::required),
    qxd::field_rule<&Record::at, qxd::E6OrIntegerTimeCodec>("at", FieldNeed::optional),
    qxd::repeated_rule<&Record::peers, qxd::Hash32Codec<Kind::ke>>("peer", FieldNeed::optional),
    qxd::field_rule<&Record::blob, qxd::WrappedCodec<'r'>>("blob", FieldNeed::optional),
    qxd::field_rule<&Record::weight, qxd::UnsignedCodec>("weight", FieldNeed::optional),
};

// The error text is the bare field name, which lets the harness compare a refusal directly with
// "tok" or "idx".
std::string fault_text(const qxd::RecordFault& f) { return std::string(f.field); }

constexpr qxd::RecordTable<Record> kTable{kRules, &fault_text};

// The first value of the first field of `name`, as the field lookups give it.
const QxdType* first_value(const QxdSection& s, std::string_view name) {
  for (const auto& f : s.fields) {
    // The first field with the name decides, even when it holds no values; a later field of the
    // same name is not consulted.
    if (f.name == name) return f.values.empty() ? nullptr : &f.values.front();
  }
  return nullptr;
}

base::Bytes body_of(const qxd::FieldPairs& fields) {
  QxdSection s;
  for (const auto& [name, value] : fields) s.add_value(name, value);
  base::Bytes body;
  s.encode_body_into(body);
  return body;
}

void check_against_section(const QxdSection& s, const Record& r) {
  const QxdType* idx = first_value(s, "idx");
  fuzz::check(idx && idx->as_u64() == r.idx, "idx is the first idx value as a number");
  const QxdType* tok = first_value(s, "tok");
  fuzz::check(tok && qxd::bytes32_of(*tok, Kind::hb) == r.tok, "tok is the first tok value");
  const QxdType* weight = first_value(s, "weight");
  // A missing weight and a first weight that is not a number both come out as none, even when a
  // readable weight follows.
  fuzz::check(r.weight == (weight ? weight->as_u64() : std::nullopt), "an optional number reads or is left out");
  std::size_t peers = 0;
  for (const auto& f : s.fields) {
    // A peer field whose first value is not a 32-byte ke value is skipped, not counted as an
    // error.
    if (f.name == "peer" && !f.values.empty() && qxd::bytes32_of(f.values.front(), Kind::ke)) ++peers;
  }
  fuzz::check(peers == r.peers.size(), "every peer that reads is kept");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::ByteView bytes(data, size);
  std::size_t pos = 0;
  auto section = QxdSection::parse(bytes, pos);
  Record r;
  auto decoded = qxd::decode_record_body(kTable, bytes, 0, r);
  if (!section) {
    fuzz::check(!decoded && decoded.error() == section.error(), "a body the section reader refuses is refused alike");
    return 0;
  }
  if (!decoded) {
    fuzz::check(decoded.error() == "tok" || decoded.error() == "idx", "only a required field refuses a record");
    return 0;
  }
  check_against_section(*section, r);
  // The rewritten body is not compared with the input, which may hold unknown or repeated fields
  // that a Record does not keep. Only the writer's own form has to be stable.
  const base::Bytes once = body_of(qxd::encode_record_fields(kTable, r));
  Record again;
  auto back = qxd::decode_record_body(kTable, once, 0, again);
  fuzz::check(back.has_value() && again == r, "a written record reads back the same");
  fuzz::check(body_of(qxd::encode_record_fields(kTable, again)) == once, "and is written the same");
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  Record r;
  r.tok.fill(1);
  r.idx = 300;
  r.at = -2;
  r.peers = {Id{}, Id{}};
  r.peers[1].fill(9);
  r.blob = base::Bytes{1, 2, 3};
  r.weight = 5;
  std::vector<Seed> out;
  out.push_back({"record", body_of(qxd::encode_record_fields(kTable, r))});
  Record bare;
  out.push_back({"record-bare", body_of(qxd::encode_record_fields(kTable, bare))});
  qxd::FieldPairs odd = qxd::encode_record_fields(kTable, r);
  // The valid idx of 300 still comes first, so the -1 behind it must be ignored. The text weight
  // goes in front of the 5, so weight must read as none.
  odd.emplace_back("idx", QxdType::i(-1));
  odd.insert(odd.begin(), {"weight", QxdType::a("x")});
  out.push_back({"record-odd-fields", body_of(odd)});
  return out;
}

}  // namespace fuzz
