// The direct push of our address over the discovery service's relay.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qorvat/ui/qorvat_app/peers/address_push.hpp"
#include "qorvat/ui/qorvat_app/peers/phonebook_tasks.hpp"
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
  // A request without a recipient value adds nothing here, so a missing recipient shows up as a
  // shorter list.
  std::vector<Key32> out;
  for (const ServiceRequest& r : service.received("relay")) {
    for (const qxd::QxdField& f : r.section.fields) {
      if (f.name == "recipient" && !f.values.empty()) out.push_back(*f.values.front().as_bytes32());
    }
  }
  return out;
}

// A relay that delivers to every device but `refused`.
void relay_refusing(FakeZemkService& service, const Key32& refused) {
  // The key is captured by copy because the handler runs later, once for each relay request, when
  // the caller's argument may be gone.
  service.on("relay", [refused](FakeZemkService& s, const ServiceRequest& r) {
    for (const qxd::QxdField& f : r.section.fields) {
      if (f.name == "recipient" && !f.values.empty() && f.values.front().as_bytes32() == refused) {
        // Returning here keeps the refused device from also getting the acknowledgement below.
        return s.refuse("not_found", "no such device");
      }
    }
    qxd::QxdSection ack("relay_ack");
    ack.add_value("reach", qxd::QxdType::u3(1));
    return s.reply(std::move(ack));
  });
}

using AddressPushTask = testing::TickTest;

// The refused device is the middle one of three. A push that stopped at the first failure would
// never reach 0x53, and one that blamed the wrong device would fail the check on the log line.
TEST_F(AddressPushTask, SendsToEachDeviceInOrderAndNamesTheOneThatFailed) {
  FakeZemkService service;
  relay_refusing(service, filled(0x52));
  service_client::ProcessRuntime runtime{1, 1};
  const auto device = primitives::Ed25519KeyPair::from_seed(filled(0x11));
  const std::vector<Key32> devices = {filled(0x51), filled(0x52), filled(0x53)};
  const base::Bytes message = {1, 2, 3};
  // Blocks until the whole task has finished, so the requests and the log lines are complete when
  // they are checked.
  runtime.block_on(address_push_task(
      std::make_shared<network::zemk::ServiceRelay>(network::zemk::RelayEndpoint{service.endpoint(), nullptr}), devices,
      network::wire::frame_signer_of(device), message));
  // The refused device is in this list too: the service records a request whether or not its
  // handler refuses it.
  EXPECT_EQ(relay_recipients(service), devices);
  const auto failed = lines_starting("PHONEBOOK: address push to");
  ASSERT_EQ(failed.size(), 1u);
  // The device is named by the first four bytes of its key in hex, here 0x52 four times. Only the
  // start is compared, because the error's own text follows.
  EXPECT_TRUE(failed[0].starts_with("PHONEBOOK: address push to 52525252 failed: ")) << failed[0];
}

// The program's push on a signed-in application whose device keys are 0x..
struct AddressPush : testing::TickTest {
  // The base SetUp has to come first, as it builds the application that the other lines fill in.
  void SetUp() override {
    TickTest::SetUp();
    sign_in();
    app->services->set_service_clients(std::make_shared<service_client::ServiceClients>());
    app->lookup.local_ip = std::make_shared<network::FixedLocalIp>(network::Ipv4Octets{192, 168, 1, 20});
  }
  // The log line is the evidence that a push was started. It says nothing about delivery, which
  // the task's own test covers.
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
    // Without this, a row that expects no push would still find the line of an earlier row.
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
  // The other two seams are only checked for being set. This one is also used below, so the test
  // stops here if it is empty.
  ASSERT_TRUE(app->phonebook_seams.address_push);
  app->reflexive_address = SocketAddr::v4({203, 0, 113, 7}, 4383);
  // Goes through the phonebook's entry point instead of calling push_our_address, so the same log
  // line, now with 2 devices, shows that the seam leads to the real push.
  push_address_to_phonebook(*app, {filled(0x51), filled(0x52)});
  EXPECT_EQ(pushing(), std::vector<std::string>{
                           "PHONEBOOK: pushing our new address 203.0.113.7:4383 to 2 device(s) over the relay"});
}

}  // namespace
}  // namespace qorvat::ui::peers
