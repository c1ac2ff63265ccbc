// The seed publish and lookup against the in-process discovery service.

#include <gtest/gtest.h>

#include "qorvat/network/zemk/phonebook_client/seed_tasks.hpp"
#include "registry_world.hpp"

namespace qorvat::network {
namespace {

using testing::PhonebookLogTest;
using testing::RegistryWorld;
using zemk::testing::FakeZemkService;
namespace f = zemk::record_field;

const SocketAddr kPublic = SocketAddr::v4({203, 0, 113, 7}, 4383);

TEST(AddressRecord, StoresIpv4MappedAndThePortLittleEndian) {
  RegistryWorld w;
  const auto r = address_record(w.hp, kPublic, IpAddr::v4({192, 168, 1, 20}), 77, RecordSigner{&w.devices[0], 1});
  const base::Bytes ip(r.record.begin() + f::kAddressIp, r.record.begin() + f::kAddressPort + 2);
  EXPECT_EQ(ip, (base::Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xCB, 0x00, 0x71, 0x07, 0x1F, 0x11}));
  // The signature covers a 127-byte message, not the full 256-byte record.
  EXPECT_EQ(zemk::phonebook_address_message(r.record).size(), 127u);
  EXPECT_TRUE(zemk::verify_address_record(r.record, r.eggs));
  const AddressRecordView view = read_address_record(r.record);
  EXPECT_EQ(view.address, kPublic);
  // Only an IP was given for the LAN side; reading the record pairs it with the public port.
  EXPECT_EQ(view.lan, SocketAddr::v4({192, 168, 1, 20}, 4383));
  EXPECT_EQ(view.device, w.keys[0]);
}

struct SeedLookup : PhonebookLogTest {
  // The one list the lookup sends, and that it sends no second one.
  std::vector<PhonebookEntry> lookup(RegistryWorld& w, std::vector<SeedLookupJob> jobs) {
    auto [tx, rx] = base::channel<std::vector<PhonebookEntry>>();
    w.run(phonebook_seed_lookup_task(w.env(), std::move(jobs), std::move(tx)));
    // The task has finished by the time run returns, so its list is already in the channel and no
    // waiting is needed.
    auto got = rx.try_recv();
    EXPECT_TRUE(got);
    EXPECT_FALSE(rx.try_recv());
    return got ? std::move(*got) : std::vector<PhonebookEntry>{};
  }
};

TEST_F(SeedLookup, APublishedAddressIsFoundThroughTheRegistry) {
  RegistryWorld w;
  // The device must hold a slot first, since the registry fetch ignores address records of devices
  // that are not listed.
  w.plant({w.keys[0]}, 1);
  w.run(phonebook_seed_publish_task(w.env(), std::make_shared<zemk::DeviceSigner>(w.devices[0]), kPublic, w.hp,
                                    IpAddr::v4({192, 168, 1, 20})));
  EXPECT_EQ(lines("PHONEBOOK: address record published"),
            std::vector<std::string>{"PHONEBOOK: address record published to the seed registry"});
  const auto entries = lookup(w, {{w.hp, {w.keys[0]}}});
  EXPECT_EQ(entries, (std::vector<PhonebookEntry>{{kPublic, w.hp, w.keys[0], SocketAddr::v4({192, 168, 1, 20}, 4383)}}));
  EXPECT_EQ(w.service.count("pb_get"), 0u) << "the registry covered the device";
}

TEST_F(SeedLookup, ADeviceWithADeclaredKeySetPublishesWhatTheSingleDeviceLookupReads) {
  // Signed under every declared scheme, the record would fail the Ed25519 check
  // of a reader without the chain; it is signed with Ed25519 alone.
  RegistryWorld w;
  w.declare_falcon(0);
  w.run(phonebook_seed_publish_task(w.env(), std::make_shared<zemk::DeviceSigner>(w.devices[0]), kPublic, w.hp,
                                    std::nullopt));
  EXPECT_EQ(lines("PHONEBOOK: address record published").size(), 1u);
  // This lookup is given only the device key and no identity, so it has no chain to learn the
  // Falcon key from. The device's Ed25519 key, and with it the address, did not change when the
  // key set was declared.
  auto got = w.run(phonebook_get(w.env().endpoint, w.keys[0]));
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_EQ(read_address_record(got->record).address, kPublic);
}

TEST_F(SeedLookup, AFailedPublishIsLogged) {
  RegistryWorld w;
  // Limited to pb_put; it surfaces as transport status 503 in the log line.
  w.service.inject(FakeZemkService::Fault::unavailable, "pb_put");
  w.run(phonebook_seed_publish_task(w.env(), std::make_shared<zemk::DeviceSigner>(w.devices[0]), kPublic, w.hp,
                                    std::nullopt));
  EXPECT_EQ(lines("PHONEBOOK: seed publish failed"),
            std::vector<std::string>{"PHONEBOOK: seed publish failed (network: transport 503) \u2014 gossip still carries it"});
}

TEST_F(SeedLookup, AnUnusableAddressGivesNoEntryAndIsNotAskedAgain) {
  const SocketAddr cases[] = {SocketAddr::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0}, 4383),
                              SocketAddr::v4({203, 0, 113, 7}, 0)};
  for (const SocketAddr& address : cases) {
    SCOPED_TRACE(address.to_text());
    RegistryWorld w;
    w.plant({w.keys[0]}, 1);
    const auto r = address_record(w.hp, address, std::nullopt, 5, RecordSigner{&w.devices[0], 1});
    w.service.store_registry_record(w.hp, r.record, r.eggs);
    EXPECT_TRUE(lookup(w, {{w.hp, {w.keys[0]}}}).empty());
    // The registry did answer for this device, so an unusable answer does not start the
    // single-device lookup.
    EXPECT_EQ(w.service.count("pb_get"), 0u);
  }
}

TEST_F(SeedLookup, WithoutTheRegistryEachDeviceIsAskedAlone) {
  RegistryWorld w;
  w.service.inject(FakeZemkService::Fault::unavailable, "pb_devices");
  // B has a record of its own; C has none.
  const auto of_b = address_record(w.hp, kPublic, std::nullopt, 5, RecordSigner{&w.devices[1], 1});
  w.service.store_registry_record(w.hp, of_b.record, of_b.eggs);
  EXPECT_EQ(lookup(w, {{w.hp, {w.keys[1], w.keys[2]}}}),
            (std::vector<PhonebookEntry>{{kPublic, w.hp, w.keys[1], std::nullopt}}));
  // One request for each of B and C. The missing record of C leaves the entry for B in place.
  EXPECT_EQ(w.service.count("pb_get"), 2u);

  // Neither device known: nothing, and nothing logged.
  w.service.inject(FakeZemkService::Fault::unavailable, "pb_devices");
  EXPECT_TRUE(lookup(w, {{w.hp, {w.keys[2], w.keys[3]}}}).empty());
  // The bare prefix matches all phonebook lines, so this also shows that the failed registry
  // fetches were not logged.
  EXPECT_TRUE(lines("PHONEBOOK: ").empty());

  // A failure other than "no record" is logged.
  w.service.refuse_next("pb_get", "banned", "slow down");
  // Nothing is planted for this identity, so its registry does not cover C and the lookup goes on
  // to pb_get, where the refusal waits.
  EXPECT_TRUE(lookup(w, {{base::testing::filled(0x07), {w.keys[2]}}}).empty());
  EXPECT_EQ(lines("PHONEBOOK: seed lookup failed"),
            std::vector<std::string>{"PHONEBOOK: seed lookup failed (rejected: banned: slow down)"});
}

TEST_F(SeedLookup, AnEmptyJobListAnswersOneEmptyList) {
  RegistryWorld w;
  // A list is sent even with nothing to look up, so a receiver waiting on the channel gets its
  // answer, and the service sees no request.
  EXPECT_TRUE(lookup(w, {}).empty());
  EXPECT_TRUE(w.service.operations().empty());
}

}  // namespace
}  // namespace qorvat::network
