#pragma once
// An application started by its own init, signed in (handle hash 0x03..,
// identity seed 0x77..), whose device is the one member of its fleet at the
// in-process discovery service behind its HTTPS front, with the join desk.
// Threads init starts run at once and are joined before the application goes
// (a detached one could still be talking to the front when the process ends);
// threads started later are held until the test runs them.

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "base/thread.hpp"
#include "platform_testing.hpp"
#include "service_client/testing/https_front.hpp"
#include "service_client/testing/test_ca.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/testing/fake_join_desk.hpp"
#include "zemk/testing/fake_notice_feed.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::testing {

class FleetAppTest : public TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    clock.set_wall(base::system_clock().wall_now());  // the service checks stamps against its own time
    ASSERT_TRUE(::zemk::establish_fleet_membership(service.endpoint(), app->services->device_keys()->ed25519(), hp,
                                                   handle_seed));
    service_client::ServiceConfig config;
    config.base_url = front.url();
    config.ca_pem = ca.certificate_pem();
    config.signing_key = service.service_key();
    app->services->set_service_clients(std::make_shared<service_client::ServiceClients>(config));
    app->live_session = test_roots();
    app->identity.user_identity_seed = base::Secret<32>(handle_seed);
    app->set_event_proxy(proxy);
    ctx.viewport = vimra::host::Viewport::of(64, 48, 1.0f);
    app->thread_starter = [this](std::string name, std::function<void()> body) {
      started.push_back(base::spawn_named(std::move(name), std::move(body)));
      return true;
    };
    app->init(ctx);
    app->thread_starter = [this](std::string name, std::function<void()> body) {
      names.push_back(std::move(name));
      held.push_back(std::move(body));
      return true;
    };
  }
  void TearDown() override {
    for (std::thread& t : started) t.join();
    held.clear();
    app.reset();
    TickTest::TearDown();
  }
  // Takes the oldest held thread body off the held lists (its name with it).
  std::function<void()> take_held() {
    auto body = std::move(held.front());
    held.erase(held.begin());
    if (!names.empty()) names.erase(names.begin());
    return body;
  }
  // Runs the oldest held thread body here.
  void run_held() {
    ASSERT_FALSE(held.empty());
    take_held()();
  }

  ::zemk::Key32 hp = base::testing::filled(0x03);  // the test session's handle hash
  ::zemk::Key32 handle_seed = base::testing::filled(0x77);
  ::zemk::testing::FakeZemkService service;
  ::zemk::testing::FakeJoinDesk desk{service};
  service_client::testing::TestCa ca{"fleet app test CA"};
  ::zemk::testing::FakeNoticeFeed notices;
  service_client::testing::HttpsFront front{service, ca.issue({"IP:127.0.0.1"}),
                                            service_client::testing::HttpsFront::Mode::serve, notices.endpoint()};
  std::shared_ptr<RecordingProxy> proxy = std::make_shared<RecordingProxy>();
  std::vector<std::string> names;
  std::vector<std::function<void()>> held;
  std::vector<std::thread> started;
};

}  // namespace qorvat::testing
