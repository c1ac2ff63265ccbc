// The direct push of our address over the discovery service's relay.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "fleet_app_fixture.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qorvat/app/peers/address_push.hpp"
#include "qorvat/app/peers/phonebook_tasks.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "service_client/runtime.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::ui::peers {
namespace {

using base::testing::filled;
using network::SocketAddr;
using zemk::testing::FakeZemkService;
using zemk::testing::ServiceRequest;

// The recipients of the relay requests the service saw, in order.
std::vector<Key32> relay_recipients(const FakeZemkService& service) {
  std::vector<Key32> out;
  for (const ServiceRequest& r : service.received("relay")) {
    for (const qxd::QxdField& f : r.section.fields) {
      if (f.name == "recipient" && !f.values.empty()) out.push_back(*f.values.front().as_bytes32());
    }
  }
  return out;
}

// The payloads of the relay requests the service saw, in order.
std::vector<base::Bytes> relay_payloads(const FakeZemkService& service) {
  std::vector<base::Bytes> out;
  for (const ServiceRequest& r : service.received("relay")) {
    for (const qxd::QxdField& f : r.section.fields) {
      if (f.name != "payload" || f.values.empty()) continue;
      if (const auto* w = f.values.front().get_if<qxd::Wrapped>()) out.push_back(w->bytes);
    }
  }
  return out;
}

// A relay that delivers to every device but `refused`.
void relay_refusing(FakeZemkService& service, const Key32& refused) {
  service.on("relay", [refused](FakeZemkService& s, const ServiceRequest& r) {
    for (const qxd::QxdField& f : r.section.fields) {
      if (f.name == "recipient" && !f.values.empty() && f.values.front().as_bytes32() == refused) {
        return s.refuse("not_found", "no such device");
      }
    }
    qxd::QxdSection ack("relay_ack");
    ack.add_value("reach", qxd::QxdType::u3(1));
    return s.reply(std::move(ack));
  });
}

using AddressPushTask = testing::TickTest;

TEST_F(AddressPushTask, SendsToEachDeviceInOrderAndNamesTheOneThatFailed) {
  FakeZemkService service;
  relay_refusing(service, filled(0x52));
  service_client::ProcessRuntime runtime{1, 1};
  const auto device = primitives::Ed25519KeyPair::from_seed(filled(0x11));
  const std::vector<Key32> devices = {filled(0x51), filled(0x52), filled(0x53)};
  const base::Bytes message = {1, 2, 3};
  runtime.block_on(address_push_task(
      std::make_shared<network::zemk::ServiceRelay>(network::zemk::RelayEndpoint{service.endpoint(), nullptr}), devices,
      network::wire::frame_signer_of(device), message));
  EXPECT_EQ(relay_recipients(service), devices);
  const auto failed = lines_starting("PHONEBOOK: address push to");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed[0].starts_with("PHONEBOOK: address push to 52525252 failed: ")) << failed[0];
}

// The program's push on a signed-in application whose device keys are 0x..
struct AddressPush : testing::TickTest {
  void SetUp() override {
    TickTest::SetUp();
    sign_in();
    app->services->set_service_clients(std::make_shared<service_client::ServiceClients>());
    app->lookup.local_ip = std::make_shared<network::FixedLocalIp>(network::Ipv4Octets{192, 168, 1, 20});
  }
  std::vector<std::string> pushing() { return lines_starting("PHONEBOOK: pushing our new address"); }
};

TEST_F(AddressPush, PushesTheObservedAddressOnlyWhenThereIsOneToPush) {
  struct Case {
    const char* what;
    std::optional<SocketAddr> observed;
    std::vector<Key32> devices;
    bool pushed;
  };
  const Case cases[] = {
      {"an observed address", SocketAddr::v4({203, 0, 113, 7}, 4383), {filled(0x51)}, true},
      {"observed 0.0.0.0, even with a LAN address", SocketAddr::v4({0, 0, 0, 0}, 4383), {filled(0x51)}, false},
      {"nothing observed and no handle query", std::nullopt, {filled(0x51)}, false},
      {"no devices", SocketAddr::v4({203, 0, 113, 7}, 4383), {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    app->reflexive_address = c.observed;
    push_our_address(*app, c.devices);
    if (c.pushed) {
      EXPECT_EQ(pushing(), std::vector<std::string>{
                               "PHONEBOOK: pushing our new address 203.0.113.7:4383 to 1 device(s) over the relay"});
    } else {
      EXPECT_TRUE(pushing().empty());
    }
  }
}

TEST_F(AddressPush, TheSeamsAreFilledWithTheProgramsWork) {
  fill_phonebook_seams(*app);
  EXPECT_TRUE(app->phonebook_seams.registry_task);
  EXPECT_TRUE(app->phonebook_seams.seed_publish_task);
  ASSERT_TRUE(app->phonebook_seams.address_push);
  app->reflexive_address = SocketAddr::v4({203, 0, 113, 7}, 4383);
  push_address_to_phonebook(*app, {filled(0x51), filled(0x52)});
  EXPECT_EQ(pushing(), std::vector<std::string>{
                           "PHONEBOOK: pushing our new address 203.0.113.7:4383 to 2 device(s) over the relay"});
}

// The program's push on an application started by its own init, signed in and
// a member of its fleet at the in-process service behind its HTTPS front.
class AddressPushThroughTheService : public testing::FleetAppTest {
 protected:
  void SetUp() override {
    FleetAppTest::SetUp();
    app->lookup.local_ip = std::make_shared<network::FixedLocalIp>(network::Ipv4Octets{192, 168, 1, 20});
    service.observe([this](const FakeZemkService::Served& served) {
      if (served.operation != "relay") return;
      {
        std::lock_guard lock(mu);
        ++relays;
      }
      cv.notify_all();
    });
  }
  // Waits until the service answered `n` relay requests (the limit only keeps a broken run from hanging).
  bool wait_for_relays(std::size_t n) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(60), [&] { return relays >= n; });
  }

  std::mutex mu;
  std::condition_variable cv;
  std::size_t relays = 0;
};

TEST_F(AddressPushThroughTheService, EachDeviceGetsOurSignedRecordInOrderAndARefusalIsNamed) {
  relay_refusing(service, filled(0x52));
  const std::vector<Key32> devices = {filled(0x51), filled(0x52), filled(0x53)};
  // Nothing to push: an unspecified observed address (a LAN address is known), or no devices.
  app->reflexive_address = SocketAddr::v4({0, 0, 0, 0}, 4383);
  push_address_to_phonebook(*app, devices);
  const SocketAddr observed = SocketAddr::v4({203, 0, 113, 7}, 4383);
  app->reflexive_address = observed;
  push_address_to_phonebook(*app, {});
  push_address_to_phonebook(*app, devices);  // through the seam init filled
  ASSERT_TRUE(wait_for_relays(3));

  EXPECT_EQ(relay_recipients(service), devices);
  // The third send follows the second's answer, so its failure line is written.
  const auto failed = lines_starting("PHONEBOOK: address push to");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed[0].starts_with("PHONEBOOK: address push to 52525252 failed: ")) << failed[0];

  // What a device receives: one "pb_resp" whose one record is ours, at the observed address, signed.
  const Key32 device = app->services->device_keys()->ed25519_public_key();
  const auto payloads = relay_payloads(service);
  ASSERT_EQ(payloads.size(), 3u);
  EXPECT_EQ(payloads[0], payloads[2]) << "one message for every device";
  auto message = network::wire::from_qxd_bytes(payloads[0]);
  ASSERT_TRUE(message);
  const auto* resp = std::get_if<network::wire::PbResp>(&*message);
  ASSERT_NE(resp, nullptr);
  ASSERT_EQ(resp->peers.size(), 1u);
  const network::wire::PeerRecord& record = resp->peers[0];
  EXPECT_EQ(record.addr, observed);
  EXPECT_EQ(record.handle_proof, hp);
  EXPECT_EQ(record.device_key, device);
  EXPECT_EQ(record.lan, network::IpAddr::v4({192, 168, 1, 20}));
  EXPECT_TRUE(network::wire::verify_peer_record(record));
  EXPECT_EQ(resp->head.signer, device);
}

}  // namespace
}  // namespace qorvat::ui::peers
