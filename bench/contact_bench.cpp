// Contact records: encoding and decoding a fully populated contact_state record,
// and the batch save job over a thousand contacts through the in-memory vault
// (codec and value sealing per contact, no disk).
#include <benchmark/benchmark.h>

#include "qorvat/storage/contact_save_jobs.hpp"
#include "qorvat/types/contact_state.hpp"
#include "yelb/memory_vault.hpp"

namespace {

using namespace qorvat;

std::array<std::uint8_t, 32> filled(std::uint8_t v) {
  std::array<std::uint8_t, 32> a;
  a.fill(v);
  return a;
}

// Ten fleet members, three deposits, Wi-Fi Direct credentials, a prior era, an IPv6 address.
types::Contact full_contact(int n) {
  types::Contact c;
  c.id = filled(1);
  c.identity_key = filled(2);
  c.identity_key[0] = static_cast<std::uint8_t>(n);
  c.identity_key[1] = static_cast<std::uint8_t>(n >> 8);
  c.identity_hash = filled(3);
  c.pubkey = filled(6);
  c.clutch_state = types::ClutchState::Complete;
  c.trust_level = 2;
  c.era_weave_due = 70'000;
  c.era_prior = types::EraPrior{0xDEADBEEF, 9};
  c.seed = base::Secret<32>(filled(7));
  c.friendship_id = filled(8);
  c.completed_their_hqc_prefix = std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8};
  c.ceremony_owner = filled(9);
  c.owner_woven = c.chain_woven = true;
  c.added = 1'000;
  c.last_seen = 2'000;
  c.roster_updated = 1'500;
  c.fleet_members_ts = 3'000;
  c.ip = network::SocketAddr::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 4383);
  c.wfd = network::WfdCredentials{"DIRECT-qo-abcdefgh", "Passphrase0123456789abcdefghijKL", filled(0x0A), 5};
  c.published_name = "Zo\xC3\xAB";
  for (std::uint8_t i = 0; i < 3; ++i) {
    c.blind.push_back(types::BlindDeposit{filled(static_cast<std::uint8_t>(0x20 + i)), base::Bytes(64, i), 100 + i});
  }
  c.blind_deposited = true;
  for (std::uint8_t i = 0; i < 10; ++i) c.fleet_members.push_back(filled(static_cast<std::uint8_t>(0x30 + i)));
  c.fleet_folded_once = true;
  c.pin_genesis = filled(0x40);
  c.refused_devices = {filled(0x50), filled(0x51)};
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
