// Contact records: encoding and decoding a fully populated contact_state record,
// and the batch save job over a thousand contacts through the in-memory vault
// (codec and value sealing per contact, no disk).
#include <benchmark/benchmark.h>

#include "qorvat/storage/contact_save_jobs.hpp"
#include "qorvat/types/contact_state.hpp"
#include "qorvat/types/testing/full_contact.hpp"
#include "yelb/memory_vault.hpp"

namespace {

using namespace qorvat;

std::array<std::uint8_t, 32> filled(std::uint8_t v) {
  std::array<std::uint8_t, 32> a;
  a.fill(v);
  return a;
}

// The fully populated contact, its identity key (which keys its record) told apart by `n`.
types::Contact full_contact(int n) {
  types::Contact c = types::testing::full_contact();
  c.identity_key[0] = static_cast<std::uint8_t>(n);
  c.identity_key[1] = static_cast<std::uint8_t>(n >> 8);
  return c;
}

void BM_EncodeContactState(benchmark::State& state) {
  const types::Contact c = full_contact(1);
  for (auto _ : state) benchmark::DoNotOptimize(types::encode_contact_state(c));
}
BENCHMARK(BM_EncodeContactState);

void BM_DecodeContactState(benchmark::State& state) {
  const types::Contact c = full_contact(1);
  const base::Bytes stored = types::encode_contact_state(c).value();
  for (auto _ : state) {
    types::Contact back;
    benchmark::DoNotOptimize(types::decode_contact_state(back, stored));
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_DecodeContactState);

void BM_SaveContactWorker1000(benchmark::State& state) {
  auto h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  h.service->set_recording(false);
  if (!h.vault->set_identity(filled(0x5E))) state.SkipWithError("identity");
  std::vector<types::Contact> contacts;
  for (int i = 0; i < 1000; ++i) contacts.push_back(full_contact(i));
  for (auto _ : state) {
    state.PauseTiming();
    auto snapshots = contacts;
    state.ResumeTiming();
    storage::save_contact_worker(h.vault, std::move(snapshots))();
  }
}
BENCHMARK(BM_SaveContactWorker1000)->Unit(benchmark::kMillisecond);

}  // namespace
