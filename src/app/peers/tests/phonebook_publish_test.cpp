// End to end: an attested application's publication reaches the in-process
// discovery service's phonebook registry, where another application's seed
// lookup finds our address.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "fleet_app_fixture.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/zemk/phonebook_client/seed_tasks.hpp"
#include "qorvat/app/peers/phonebook.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui::peers {
namespace {

using network::SocketAddr;

class PhonebookPublication : public testing::FleetAppTest {
 protected:
  void SetUp() override {
    FleetAppTest::SetUp();
    service.observe([this](const zemk::testing::FakeZemkService::Served&) {
      {
        std::lock_guard lock(mu);
        ++served;
      }
      cv.notify_all();
    });
    app->lookup.local_ip = std::make_shared<network::FixedLocalIp>(network::Ipv4Octets{192, 168, 1, 20});
  }
  // Waits, request by request, until the service took `n` phonebook records
  // (the time limit only keeps a broken run from hanging).
  bool wait_for_writes(std::size_t n) {
    for (;;) {
      std::size_t seen = 0;
      {
        std::lock_guard lock(mu);
        seen = served;
      }
      if (service.phonebook_writes().size() >= n) return true;
      std::unique_lock lock(mu);
      if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return served != seen; })) return false;
    }
  }
  // What a second application's seed lookup of our device finds.
  std::vector<network::PhonebookEntry> lookup_from_elsewhere(const Key32& device) {
    service_client::ProcessRuntime runtime{1, 1};
    base::ManualClock elsewhere;
    elsewhere.set_wall(base::system_clock().wall_now());
    auto [tx, rx] = base::channel<std::vector<network::PhonebookEntry>>();
    runtime.block_on(network::phonebook_seed_lookup_task(network::PhonebookEnv{service.endpoint(), &runtime, &elsewhere},
                                                         {{hp, {device}}}, std::move(tx)));
    auto got = rx.try_recv();
    return got ? std::move(*got) : std::vector<network::PhonebookEntry>{};
  }

  std::mutex mu;
  std::condition_variable cv;
  std::size_t served = 0;
};

TEST_F(PhonebookPublication, ANewPublicAddressReachesTheRegistryAndIsFoundFromElsewhere) {
  const Key32 device = app->services->device_keys()->ed25519_public_key();
  app->fleet_member_keys = {device};  // as the fold of our own fleet holds it
  const SocketAddr first = SocketAddr::v4({203, 0, 113, 7}, 4383);
  app->reflexive_address = first;
  tick();  // the tick publishes a public address it has not published
  ASSERT_TRUE(wait_for_writes(3));

  const auto registry = service.phonebook_registry(hp);
  ASSERT_TRUE(registry.count);
  EXPECT_EQ(base::load_u32_le(registry.count->record.data() + zemk::record_field::kDeviceCount), 1u);
  ASSERT_EQ(registry.slots.size(), 1u);
  EXPECT_TRUE(std::equal(device.begin(), device.end(),
                         registry.slots.at(0).record.begin() + zemk::record_field::kPointerDevice));
  EXPECT_EQ(registry.addresses.count(device), 1u);
  const SocketAddr lan = SocketAddr::v4({192, 168, 1, 20}, 4383);
  EXPECT_EQ(lookup_from_elsewhere(device), (std::vector<network::PhonebookEntry>{{first, hp, device, lan}}));

  // The address changes: only the address record is written again.
  const SocketAddr second = SocketAddr::v4({203, 0, 113, 8}, 5000);
  app->reflexive_address = second;
  tick();
  ASSERT_TRUE(wait_for_writes(4));
  EXPECT_EQ(service.phonebook_writes().back().record[0], zemk::kRecordAddress);
  EXPECT_EQ(lookup_from_elsewhere(device),
            (std::vector<network::PhonebookEntry>{{second, hp, device, SocketAddr::v4({192, 168, 1, 20}, 5000)}}));
}

// From the program's own start: a refresh of our own fleet (what a resume and
// an attestation ask for) folds our chain; the fold fills the member list, the
// registry task publishes our device, the fleet tip the network thread reads
// rises, and the fold's own fetch brings the scheme report.
TEST_F(PhonebookPublication, TheOwnFleetFoldFillsTheMembersAndTheRegistryPublishesThem) {
  const Key32 device = app->services->device_keys()->ed25519_public_key();
  ASSERT_TRUE(app->fleet_member_keys.empty());
  ASSERT_TRUE(app->fleet_refresh);
  app->fleet_refresh({hp});
  run_held();  // the refresh thread fetches our chain from the service
  tick();
  EXPECT_EQ(app->fleet_member_keys, std::vector<Key32>{device});
  EXPECT_EQ(app->services->network_tables().fleet_tip->load(), 1);
  ASSERT_TRUE(wait_for_writes(2));
  const auto registry = service.phonebook_registry(hp);
  ASSERT_TRUE(registry.count);
  EXPECT_EQ(base::load_u32_le(registry.count->record.data() + zemk::record_field::kDeviceCount), 1u);
  ASSERT_EQ(registry.slots.size(), 1u);
  EXPECT_TRUE(std::equal(device.begin(), device.end(),
                         registry.slots.at(0).record.begin() + zemk::record_field::kPointerDevice));

  ASSERT_FALSE(held.empty());
  run_held();  // the own fleet fold's fetch for its scheme report
  tick();
  ASSERT_TRUE(app->held_scheme_report);
  EXPECT_EQ(app->held_scheme_report->members, (std::vector<std::pair<Key32, std::uint16_t>>{{device, 1}}));
  EXPECT_EQ(testing::log_lines_starting("FLEET: schemes \u2014 floor Ed25519, 0/1 declared the basket, 0 chain-locked")
                .size(),
            1u);
}

}  // namespace
}  // namespace qorvat::ui::peers
