// The phonebook registry's own work, without the service: the slot diff and
// the unsigned records of a 64-slot registry, one address record built and
// signed (Ed25519), and the check of a fetched 16-slot registry with an
// address record per device.

#include <benchmark/benchmark.h>

#include "qorvat/network/zemk/phonebook_client/registry_tasks.hpp"
#include "zemk/key_bundle.hpp"

namespace {

using qorvat::network::PhonebookKey;
namespace net = qorvat::network;

// Times the registry's computations on data held in memory: planning slot changes, producing a
// signed address record, and checking a complete registry. The diff works on made-up keys that
// need no signer, since its records stay unsigned. The check uses real Ed25519 devices, and its
// directory, address records and key sets are all prepared before the loop. Keys made here carry
// the index in their first two bytes, so index 1000 for the identity never collides with device
// indexes.
PhonebookKey key_of(std::size_t i) {
  PhonebookKey k{};
  k[0] = static_cast<std::uint8_t>(i);
  k[1] = static_cast<std::uint8_t>(i >> 8);
  k[31] = 0xA5;
  return k;
}

zemk::DeviceSigner signer_of(std::uint8_t fill) {
  std::array<std::uint8_t, 32> seed;
  seed.fill(fill);
  return zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(seed));
}

void BM_RegistryDiff64(benchmark::State& state) {
  // Every eighth device left and eight new ones came.
  std::vector<PhonebookKey> registered;
  std::vector<PhonebookKey> members;
  for (std::size_t i = 0; i < 64; ++i) {
    registered.push_back(key_of(i));
    // Skipping i = 3, 11, … 59 removes eight members, and 64 to 71 bring in eight more, so the
    // member count stays at 64 while the plan has both departures and arrivals to place.
    if (i % 8 != 3) members.push_back(key_of(i));
  }
  for (std::size_t i = 64; i < 72; ++i) members.push_back(key_of(i));
  const PhonebookKey identity = key_of(1000);
  const PhonebookKey signer = key_of(0);
  for (auto _ : state) {
    const net::RegistryPlan plan = net::plan_registry(registered, 64, members);
    auto records = net::registry_layouts(plan, identity, 1'000'000, signer);
    benchmark::DoNotOptimize(records);
  }
}
BENCHMARK(BM_RegistryDiff64);

void BM_AddressRecordSigned(benchmark::State& state) {
  const zemk::DeviceSigner device = signer_of(0x21);
  // The signer refers to the device by pointer, so the device has to outlive it.
  const net::RecordSigner signer{&device, 1};
  const PhonebookKey identity = key_of(1000);
  const net::SocketAddr address = net::SocketAddr::v4({203, 0, 113, 7}, 4383);
  for (auto _ : state) {
    auto record = net::address_record(identity, address, net::IpAddr::v4({192, 168, 1, 20}), 1'000'000, signer);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_AddressRecordSigned);

void BM_RegistryCheck16(benchmark::State& state) {
  const PhonebookKey identity = key_of(1000);
  std::vector<zemk::DeviceSigner> devices;
  std::map<PhonebookKey, zemk::KeyBundle> key_sets;
  for (std::uint8_t i = 0; i < 16; ++i) {
    devices.push_back(signer_of(static_cast<std::uint8_t>(0x30 + i)));
    const PhonebookKey k = devices.back().ed25519_public_key();
    // Each device's public key is both the map key and the sole entry of its bundle; the check
    // receives these sets to go with the signed records.
    key_sets.emplace(k, *zemk::validate_key_bundle({{zemk::kSchemeEd25519, base::Bytes(k.begin(), k.end())}}));
  }
  zemk::PhonebookDirectory directory;
  std::vector<zemk::PhonebookRecord> addresses;
  // Taken only once the vector is full: a later push_back could move the devices and leave this
  // pointer dangling.
  const net::RecordSigner first{&devices[0], 1};
  // Stores a record's eggs in the directory under their digest, separately from the record itself.
  // Slot, address and count records all have to pass through here.
  auto keep = [&](const net::SignedPhonebookRecord& r) { directory.eggs[zemk::phonebook_eggs_digest(r.eggs)] = r.eggs; };
  for (std::uint32_t i = 0; i < 16; ++i) {
    // The first device signs all sixteen slot records and the count, whereas each address record
    // below is signed by the device it describes.
    const auto slot = net::slot_record(identity, i, devices[i].ed25519_public_key(), 5, first);
    directory.pointers.push_back(slot.record);
    keep(slot);
    const auto address = net::address_record(identity, net::SocketAddr::v4({203, 0, 113, static_cast<std::uint8_t>(i)}, 4383),
                                             std::nullopt, 5, net::RecordSigner{&devices[i], 1});
    addresses.push_back(address.record);
    keep(address);
  }
  // The count has to agree with the sixteen slots pushed above.
  const auto count = net::count_record(identity, 16, 5, first);
  directory.head = count.record;
  keep(count);
  for (auto _ : state) {
    auto snapshot = net::check_registry(directory, addresses, identity, key_sets);
    // Requiring all sixteen addresses, and not just a successful result, catches a run in which
    // some records were dropped and less work was timed.
    if (!snapshot || snapshot->addresses.size() != 16) state.SkipWithError("the registry did not check");
    benchmark::DoNotOptimize(snapshot);
  }
}
BENCHMARK(BM_RegistryCheck16)->Unit(benchmark::kMicrosecond);

}  // namespace
