// Speed of the document builder, the provenance hash and schema-typed reading.

#include <benchmark/benchmark.h>

#include "base/clock.hpp"
#include "qxd/builder.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/schema.hpp"

namespace {

using qxd::QxdType;

// Shared by two benchmarks: BM_BuildFrame calls it inside its timed loop, so making the values is
// part of that figure, while BM_TypedSectionParse calls it once during setup. The names must match
// the schema there.
qxd::FieldPairs frame_fields() {
  return {{"tok", QxdType::bytes(qxd::Kind::hb, base::Bytes(32, 7))},
          {"hash", QxdType::bytes(qxd::Kind::hp, base::Bytes(32, 9))},
          {"idx", QxdType::u(1234)},
          {"era", QxdType::u3(2)},
          {"tag", QxdType::a("chat")},
          {"osc", QxdType::u5(77)},
          {"rid", QxdType::u6(1ull << 40)},
          {"data", QxdType::v(0, base::Bytes(120, 0x61))}};
}

// One section of eight fields, both BLAKE3 passes included.
void BM_BuildFrame(benchmark::State& state) {
  // Nothing in the benchmark moves this clock, so the passes do not differ in the time handed to
  // the builder.
  base::ManualClock clock;
  for (auto _ : state) {
    // A new builder for each pass; adding to a single one would pile up one more "msg" section
    // every time.
    qxd::QxdBuilder b(clock);
    b.add_section_fields("msg", frame_fields());
    auto doc = b.build();
    benchmark::DoNotOptimize(doc->data());
  }
}
BENCHMARK(BM_BuildFrame);

void BM_ProvenanceHash10MiB(benchmark::State& state) {
  qxd::QxdBuilder b;
  // 10u << 20 is 10,485,760 bytes. The document is built once, before the loop, so only the hash
  // is timed.
  b.add_raw_section("blob", base::Bytes(10u << 20, 0x5A));
  const auto doc = b.build().value();
  for (auto _ : state) {
    auto h = qxd::compute_provenance_hash(doc);
    benchmark::DoNotOptimize(h->data());
  }
  // Uses the size of the whole document, which is a little over 10 MiB because of its header.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ProvenanceHash10MiB)->Unit(benchmark::kMillisecond);

void BM_TypedSectionParse(benchmark::State& state) {
  using C = qxd::TypeConstraint::Code;
  // Names and order follow frame_fields(). AnyUnsigned stands for four fields that are written
  // there in four different forms: u, u3, u5 and u6.
  qxd::SectionSchema schema{"msg",
                            {{"tok", C::AnyHash, true},
                             {"hash", C::ProvenanceHash, true},
                             {"idx", C::AnyUnsigned, true},
                             {"era", C::AnyUnsigned, false},
                             {"tag", C::AsciiText, false},
                             {"osc", C::AnyUnsigned, false},
                             {"rid", C::AnyUnsigned, false},
                             {"data", C::AnyWrapped, false}},
                            std::nullopt};
  qxd::QxdSection section("msg");
  // The temporary list lives until the loop ends, so its values can be moved out instead of
  // copied.
  for (auto& [name, value] : frame_fields()) section.add_value(name, std::move(value));
  base::Bytes body;
  // Only the body is encoded, as the typed parse is given the schema and a body. The encoding
  // happens once, outside the timing.
  section.encode_body_into(body);
  for (auto _ : state) {
    auto s = qxd::TypedSection::parse(schema, body);
    benchmark::DoNotOptimize(s->fields.data());
  }
  // Counts the eight fields of the section per pass, so the rate is per field.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * section.fields.size()));
}
BENCHMARK(BM_TypedSectionParse);

}  // namespace
