// Removing the contacts backup slots when the device is wiped.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "base/thread.hpp"
#include "qorvat/storage/contacts_clean.hpp"
#include "zemk/blob_service.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::storage {
namespace {

using base::testing::filled;
using base::testing::text;
using zemk::testing::FakeZemkService;

// Hands every request to the service and notes the thread that sent it.
class ThreadNoting final : public service_client::ZemkTransport {
 public:
  // Keeps a reference only, so the service has to outlive this object.
  explicit ThreadNoting(FakeZemkService& service) : service_(service) {}
  // Runs on the sender's thread, which is why the name read here is that of the thread making the
  // request.
  service_client::PostResult post(base::ByteView body, std::chrono::milliseconds timeout) override {
    threads.push_back(base::thread_name());
    return service_.post(body, timeout);
  }
  // Filled without a lock, so it may be read only after the sending thread has been joined.
  std::vector<std::string> threads;

 private:
  FakeZemkService& service_;
};

struct CleanTest : ::testing::Test {
  FakeZemkService service;
  std::array<std::uint8_t, 32> party_seed = filled(0x11), fleet_key = filled(0x22), device_secret = filled(0x44);
  zemk::DeviceSigner signer = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(device_secret));
  // The slot names are computed from the secrets above, so they have to stay declared after them:
  // members are initialised in the order of declaration.
  std::string fleet_slot = contacts_backup_name(party_seed, fleet_key);
  std::string legacy_slot = legacy_contacts_backup_name(party_seed, device_secret);

  void SetUp() override {
    // Both slots hold a blob before each test, so an empty slot afterwards is the work of the
    // clean-up.
    for (const std::string& slot : {fleet_slot, legacy_slot}) {
      ASSERT_TRUE(zemk::zemk_blob_put(service.endpoint(), slot, text("sealed"), signer, filled(0x77)));
    }
  }

  // Makes a new set on each call, so a test can run the clean-up several times; without a fleet
  // key the optional stays empty.
  ContactsCleanKeys keys(bool with_fleet_key) const {
    ContactsCleanKeys k{base::Secret<32>(party_seed), signer, base::Secret<32>(device_secret), std::nullopt};
    if (with_fleet_key) k.fleet_key = base::Secret<32>(fleet_key);
    return k;
  }
};

TEST_F(CleanTest, TheCleanThreadDeletesBothSlots) {
  ThreadNoting noting(service);
  auto endpoint = service.endpoint();
  // The endpoint holds a plain pointer to a local object. The join on the next line ends the
  // thread before that object goes away.
  endpoint.transport = &noting;
  clean_contacts_backup(endpoint, keys(true)).join();
  EXPECT_FALSE(service.blob(fleet_slot));
  EXPECT_FALSE(service.blob(legacy_slot));
  // One request for each slot, both sent from the thread named "clean" and none from the test's
  // thread.
  EXPECT_EQ(noting.threads, (std::vector<std::string>{"clean", "clean"}));
}

TEST_F(CleanTest, WithoutAFleetKeyOnlyTheLegacySlotGoes) {
  clean_contacts_backup(service.endpoint(), keys(false)).join();
  EXPECT_TRUE(service.blob(fleet_slot));
  EXPECT_FALSE(service.blob(legacy_slot));
  // A single request shows that no deletion was even tried for the fleet slot, whose name cannot
  // be formed without the key.
  EXPECT_EQ(service.count("blob_delete"), 1u);
}

TEST_F(CleanTest, TheLegacySweepRunsWhateverTheFirstDeleteGave) {
  // The fleet-keyed delete fails, a second run finds both slots gone: every
  // attempt is made and a missing slot counts as deleted.
  service.inject(FakeZemkService::Fault::connect, "blob_delete");
  delete_contacts_backups(service.endpoint(), keys(true));
  EXPECT_TRUE(service.blob(fleet_slot));
  EXPECT_FALSE(service.blob(legacy_slot));
  // The attempt that failed to connect counts too, so the first run makes 2.
  EXPECT_EQ(service.count("blob_delete"), 2u);

  // The fault is spent, so this run removes the fleet slot and the next one finds both missing.
  delete_contacts_backups(service.endpoint(), keys(true));
  delete_contacts_backups(service.endpoint(), keys(true));
  EXPECT_FALSE(service.blob(fleet_slot));
  // Three runs with two attempts each: a slot already gone is asked for again.
  EXPECT_EQ(service.count("blob_delete"), 6u);
}

TEST(LegacyContactsSlot, NamedByPartySeedAndDeviceSecret) {
  const auto a = legacy_contacts_backup_name(filled(1), filled(2));
  // As long as a fleet-keyed name, so the two kinds cannot be told apart by length.
  EXPECT_EQ(a.size(), 43u);
  EXPECT_NE(a, legacy_contacts_backup_name(filled(1), filled(3)));
  EXPECT_NE(a, legacy_contacts_backup_name(filled(4), filled(2)));
  // Not the fleet-keyed name of the same secrets.
  EXPECT_NE(a, contacts_backup_name(filled(1), filled(2)));
}

}  // namespace
}  // namespace qorvat::storage
