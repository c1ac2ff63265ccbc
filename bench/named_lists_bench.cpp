// Named lists in the vault: saving and loading a 1000-entry contact list through
// the vault client (encryption and the service thread included).
#include <benchmark/benchmark.h>

#include <memory>

#include "yelb/memory_vault.hpp"
#include "yelb/named_lists.hpp"

namespace {

std::vector<yelb::ContactListEntry> contacts(std::size_t n) {
  std::vector<yelb::ContactListEntry> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t b = 0; b < 64; ++b) out[i].signature[b] = static_cast<std::uint8_t>(i * 7 + b);
    for (std::size_t b = 0; b < 32; ++b) {
      out[i].handle_proof[b] = static_cast<std::uint8_t>(i * 13 + b);
      out[i].device_key[b] = static_cast<std::uint8_t>(i * 17 + b);
    }
  }
  return out;
}

struct Vault {
  Vault() {
    handle = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    // The test double keeps every request it serves unless told not to: each save
    // would add a fresh copy of the list, faulted in, to what is measured.
    handle.service->set_recording(false);
    std::array<std::uint8_t, 32> seed;
    seed.fill(9);
    if (!handle.vault->set_identity(seed)) std::abort();
  }
  yelb::MemoryVaultHandle handle;
};

void BM_SaveContactList1000(benchmark::State& state) {
  Vault v;
  const auto list = contacts(1000);
  for (auto _ : state) {
    auto r = yelb::save_contact_list(*v.handle.vault, list);
    if (!r) state.SkipWithError(r.error().text.c_str());
  }
}
BENCHMARK(BM_SaveContactList1000)->Unit(benchmark::kMicrosecond);

void BM_LoadContactList1000(benchmark::State& state) {
  Vault v;
  if (!yelb::save_contact_list(*v.handle.vault, contacts(1000))) std::abort();
  for (auto _ : state) {
    auto r = yelb::load_contact_list(*v.handle.vault);
    if (!r || r->size() != 1000) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LoadContactList1000)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The codecs alone, without the vault.
void BM_EncodeContactList1000(benchmark::State& state) {
  const auto list = contacts(1000);
  for (auto _ : state) benchmark::DoNotOptimize(yelb::encode_contact_list(list));
}
BENCHMARK(BM_EncodeContactList1000)->Unit(benchmark::kMicrosecond);

void BM_DecodeContactList1000(benchmark::State& state) {
  const auto stored = yelb::encode_contact_list(contacts(1000)).value();
  for (auto _ : state) benchmark::DoNotOptimize(yelb::decode_contact_list(stored));
}
BENCHMARK(BM_DecodeContactList1000)->Unit(benchmark::kMicrosecond);

}  // namespace
