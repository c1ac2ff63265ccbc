// Speed of the handle lookup's own work: building one announce, the contacts
// backup of a thousand contacts there and back, and one search of a
// three-device fleet on the in-process service (the memory-hard hash left out).

#include <benchmark/benchmark.h>

#include "base/clock.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/network/zemk/phonebook_client/phonebook_client.hpp"
#include "qorvat/network/zemk/bootstrap/bootstrap.hpp"
#include "qorvat/storage/contacts_backup.hpp"
#include "zemk/testing/fake_zemk_service.hpp"
#include "zemk/testing/fleet_fixtures.hpp"

namespace {

using qorvat::network::Key32;

// Gives 32 equal bytes, so keys made from different values of v are distinct and the same on every
// run.
Key32 filled(std::uint8_t v) {
  Key32 a;
  a.fill(v);
  return a;
}

// Keys, values and service are made once before the loop, leaving only the building of the request
// in the timing.
void BM_BuildAnnounce(benchmark::State& state) {
  const auto keys = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0xD1)));
  zemk::testing::FakeZemkService service;
  qorvat::network::zemk::AnnounceValues values{filled(1), filled(2), 4383, qorvat::network::Ipv4Octets{10, 0, 0, 2},
                                               filled(3)};
  for (auto _ : state) {
    auto doc = qorvat::network::zemk::build_announce_request(keys, values, service.sealing_key(), 1'000'000);
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_BuildAnnounce)->Unit(benchmark::kMicrosecond);

void BM_ContactsBackupThousand(benchmark::State& state) {
  std::vector<qorvat::types::Contact> contacts(1000);
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    auto& c = contacts[i];
    c.published_name = "friend " + std::to_string(i);
    c.identity_hash = primitives::blake3(base::as_bytes(c.published_name));
    // The cast wraps at 256, so contacts 0, 256, 512 and 768 share an identity key, while the
    // numbered names, and the hashes taken from them, differ for each contact.
    c.identity_key = filled(static_cast<std::uint8_t>(i));
    c.pubkey = filled(static_cast<std::uint8_t>(i + 1));
    c.added = 1'000'000 + static_cast<std::int64_t>(i);
  }
  // Derived once from fixed inputs and used both to seal and to open, so deriving the key is not
  // part of the round trip.
  const base::Secret<32> key = qorvat::storage::contacts_backup_key(filled(1), filled(2));
  for (auto _ : state) {
    auto rows = qorvat::storage::contacts_backup_rows(contacts);
    auto sealed = qorvat::storage::cloud_contacts_document(rows, key.span());
    auto opened = qorvat::storage::open_contacts_backup(*sealed, key.span());
    benchmark::DoNotOptimize(opened);
  }
}
BENCHMARK(BM_ContactsBackupThousand)->Unit(benchmark::kMillisecond);

void BM_SearchThreeDevices(benchmark::State& state) {
  zemk::testing::FakeZemkService service;
  service_client::ProcessRuntime runtime(1, 1);
  // This clock moves only when told to, and nothing here advances it, so the store sees the same
  // time on every pass.
  base::ManualClock clock;
  qorvat::network::TimeBase time(clock);
  qorvat::network::zemk::PeerStore store(time);
  const Key32 hp = filled(0x11);
  std::vector<zemk::DeviceSigner> fleet;
  for (std::uint8_t i = 1; i <= 3; ++i) {
    // The seeds are 1, 2 and 3, giving three different devices that stay the same from run to run.
    fleet.push_back(zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(i))));
  }
  // Stored under the same hp that the search below asks for; with another key the search would not
  // find this fleet.
  service.store_fleet_chain(hp, zemk::testing::fleet_chain_of(hp, fleet));
  // Only the last device publishes a usable address: three lookups.
  for (std::size_t i = 0; i < fleet.size(); ++i) {
    // An IPv4 address in its IPv6-mapped form: ten zero bytes, two of 0xFF, then the four IPv4
    // bytes. For i = 2 this is 10.0.0.3.
    std::array<std::uint8_t, 16> ip{};
    ip[10] = ip[11] = 0xFF;
    ip[12] = 10;
    ip[15] = static_cast<std::uint8_t>(i + 1);
    // The port decides which record is usable: devices 0 and 1 publish port 0, and device 2
    // publishes 4383.
    const auto rec = zemk::testing::signed_address_record(fleet[i].ed25519(), filled(0x66), ip,
                                                          i + 1 == fleet.size() ? 4383 : 0);
    // Each record is filed under an address derived from the device's public key, so it has to be
    // the key of the device that signed it.
    service.store_phonebook(qorvat::network::phonebook_address(fleet[i].ed25519_public_key()),
                            base::Bytes(rec.record.begin(), rec.record.end()), rec.eggs);
  }
  // Whatever handle is passed, the callback answers with hp. It captures by reference, so hp must
  // outlive env.
  qorvat::network::LookupEnv env{service.endpoint(), &runtime, &clock, [&](std::string_view) { return hp; }};
  for (auto _ : state) {
    auto result = qorvat::network::search_handle("alice", store, hp, env);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_SearchThreeDevices)->Unit(benchmark::kMillisecond);

}  // namespace
