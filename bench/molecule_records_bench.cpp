// Group records: verifying a batch into a held roster, listing who stands, and
// the roster document both ways.
#include <benchmark/benchmark.h>

#include <map>

#include "primitives/ed25519.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/groups/record_verify.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/groups/standing.hpp"

namespace {

using namespace qorvat;
using groups::Id32;

// The number goes into the first two bytes, high byte first, so ids are distinct from 0 to 65,535.
// party(1000), used as the group's own id, becomes 0x03, 0xE8 and lies clear of the member
// numbers, which stay below 100.
Id32 party(int i) {
  Id32 id{};
  id[0] = static_cast<std::uint8_t>(i >> 8);
  id[1] = static_cast<std::uint8_t>(i);
  id[31] = 0x9A;
  return id;
}

// The seed depends on i alone, so the same number gives the same key pair on every run.
primitives::Ed25519KeyPair device(int i) {
  std::array<std::uint8_t, 32> seed{};
  seed[0] = static_cast<std::uint8_t>(i >> 8);
  seed[1] = static_cast<std::uint8_t>(i);
  seed[2] = 0x5E;
  return primitives::Ed25519KeyPair::from_seed(seed);
}

struct Group {
  // Indexed by member number: keys[i] signs for party(i), and its public key is the one device
  // listed for that party.
  std::vector<primitives::Ed25519KeyPair> keys;
  std::map<Id32, std::vector<Id32>> devices;  // what the application knows
  groups::RosterRecords held;
};

// Party 0 founds; every member is vouched for by the founder.
Group group_of(int members) {
  Group g;
  for (int i = 0; i < members; ++i) {
    g.keys.push_back(device(i));
    g.devices[party(i)] = {g.keys.back().public_key()};
  }
  groups::GenesisRecord genesis{party(1000), party(0), 1, true, "bench", {}, g.keys[0].public_key()};
  // The signed message is built from the record, so the other fields must be final before this
  // line.
  genesis.gen_sig = groups::sign_record_message(g.keys[0], groups::genesis_record_message(genesis));
  g.held.genesis = genesis;
  for (int i = 0; i < members; ++i) {
    g.held.insert_member(groups::make_member_record(party(i), party(i), "member", party(i), party(0), g.keys[i], 2));
    // The founder also vouches for itself, with stamp 1. The others get 3, one above the 2 on
    // their member records.
    g.held.insert_vouch(groups::make_vouch_record(party(0), party(i), g.keys[0], i == 0 ? 1 : 3));
  }
  return g;
}

// The first callback keeps a reference to g, so the group must outlive the returned value. A party
// missing from the map has no devices, and the remaining callbacks answer with nothing or do
// nothing.
groups::DeviceTrust trust_of(const Group& g) {
  return groups::DeviceTrust{
      [&g](const Id32& p) {
        const auto at = g.devices.find(p);
        return at == g.devices.end() ? std::vector<Id32>{} : at->second;
      },
      [](const Id32&) -> std::optional<Id32> { return std::nullopt; },
      [](const Id32&) { return std::vector<Id32>{}; },
      [](const Id32&) {},
  };
}

// 150 records into a 50-member roster: a newer member record, a bundle and a
// vouch for each member, each signed by a trusted device.
void BM_VerifyMoleculeRecords(benchmark::State& state) {
  const Group g = group_of(50);
  groups::RosterRecords batch;
  for (int i = 0; i < 50; ++i) {
    // Stamp 10 is above the 2 on the held member records, and the vouches below carry 20 to 69
    // against the held 1 and 3, so the batch is newer throughout.
    batch.insert_member(groups::make_member_record(party(i), party(i), "renamed", party(i), party(0), g.keys[i], 10));
    groups::BundleRecord b{party(i), g.keys[i].public_key(), 0, 7, base::Bytes(64, 1), base::Bytes(32, 2),
                           base::Bytes(64, 3), 10, {}};
    b.b_sig = groups::sign_record_message(g.keys[i], groups::bundle_record_message(b));
    batch.insert_bundle(std::move(b));
    batch.insert_vouch(groups::make_vouch_record(party(0), party(i), g.keys[0], 20 + i));
  }
  const groups::DeviceTrust trust = trust_of(g);
  // A fixed time above every stamp in use, the highest being 69, so no record lies in the future.
  const std::function<std::int64_t()> now = [] { return std::int64_t{1000}; };
  for (auto _ : state) {
    state.PauseTiming();
    // The call works on the roster and consumes the batch, so each pass gets fresh copies, made
    // with the timer stopped. Otherwise later passes would meet records that are already merged.
    std::vector<groups::MoleculeRoster> rosters{groups::MoleculeRoster{party(1000), g.held, {}}};
    groups::RosterRecords incoming = batch;
    state.ResumeTiming();
    benchmark::DoNotOptimize(groups::verify_molecule_records(rosters, 0, std::move(incoming), trust, now));
  }
}
BENCHMARK(BM_VerifyMoleculeRecords)->Unit(benchmark::kMillisecond);

// 100 members, 300 vouches: the founder's for each, and two more about each
// member from members the founder vouched for.
void BM_ChainIdsMatching(benchmark::State& state) {
  groups::RosterRecords r;
  r.genesis = groups::GenesisRecord{.molecule_id = party(1000), .gen_founder = party(0), .gen_osc = 1};
  for (int i = 0; i < 100; ++i) {
    r.insert_member(groups::MemberRecord{.m_party = party(i), .m_osc = 2});
    r.insert_vouch(groups::VouchRecord{party(0), party(i), 3 + i, false, {}, {}});
  }
  for (int i = 1; i < 100 && r.vouches.size() < 300; ++i) {
    // The vouchers are the next two members round the circle: for i = 50, members 51 and 52, with
    // stamps 250 and 350. The modulo keeps the number among the 100 members.
    r.insert_vouch(groups::VouchRecord{party((i + 1) % 100), party(i), 200 + i, false, {}, {}});
    r.insert_vouch(groups::VouchRecord{party((i + 2) % 100), party(i), 300 + i, false, {}, {}});
  }
  for (auto _ : state) benchmark::DoNotOptimize(groups::chain_ids_matching(r));
  // One more call, outside the timed loop, reports how many ids the result holds.
  state.counters["standing"] = static_cast<double>(groups::chain_ids_matching(r).size());
}
BENCHMARK(BM_ChainIdsMatching)->Unit(benchmark::kMicrosecond);

// A roster with 40 full bundles (ML-KEM-1024, X25519, HQC-256 public keys).
void BM_RosterEncodeDecode(benchmark::State& state) {
  Group g = group_of(40);
  for (int i = 0; i < 40; ++i) {
    // The three keys of one bundle take 1,568 + 32 + 7,245 = 8,845 bytes, so the roster holds
    // 353,800 bytes of keys across its 40 bundles.
    g.held.insert_bundle(groups::BundleRecord{party(i), g.keys[i].public_key(), 0, 7, base::Bytes(1568, 1),
                                              base::Bytes(32, 2), base::Bytes(7245, 3), 10, {}});
  }
  const std::size_t size = groups::encode_molecule_roster(party(1000), g.held).value().size();
  for (auto _ : state) {
    auto bytes = groups::encode_molecule_roster(party(1000), g.held).value();
    benchmark::DoNotOptimize(groups::decode_molecule_roster(bytes).value());
  }
  // One pass both encodes and decodes, yet counts the document's size once, so the rate is for the
  // full round trip.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["document_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_RosterEncodeDecode)->Unit(benchmark::kMillisecond);

}  // namespace
