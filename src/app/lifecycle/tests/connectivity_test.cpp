// The application's connectivity: init starts the poller once, and the tick
// keeps the last flag it sent as the online state.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <expected>

#include "base/testing/eventually.hpp"
#include "app_testing.hpp"
#include "base/channel.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

// Hands every posted event to the test.
class EventRecorder final : public vimra::EventLoopProxy {
 public:
  explicit EventRecorder(base::Sender<vimra::UserEvent> tx) : tx_(std::move(tx)) {}
  bool send_event(vimra::UserEvent event) override { return tx_.send(event).has_value(); }

 private:
  base::Sender<vimra::UserEvent> tx_;
};

// Answers every status request with 200, counting them.
class StatusUp final : public service_client::ZemkTransport {
 public:
  explicit StatusUp(std::shared_ptr<std::atomic<int>> gets) : gets_(std::move(gets)) {}
  service_client::PostResult post(base::ByteView, std::chrono::milliseconds) override {
    return std::unexpected(service_client::TransportFailure{});
  }
  service_client::PostResult get(std::string_view, std::chrono::milliseconds) override {
    ++*gets_;
    return service_client::HttpReply{{}, 200};
  }

 private:
  std::shared_ptr<std::atomic<int>> gets_;
};

TEST(Connectivity, InitStartsThePollerOnceAndTheTickTakesItsFlags) {
  auto [events_tx, events_rx] = base::channel<vimra::UserEvent>();
  auto gets = std::make_shared<std::atomic<int>>(0);
  auto clients = std::make_shared<std::atomic<int>>(0);
  QorvatApp app{testing::services_with_keys(base::system_clock()), StartupFlags{}, qorvat::app::spawn_job_worker("test-seal"),
                qorvat::app::spawn_job_worker("test-braid")};
  app.set_event_proxy(std::make_shared<EventRecorder>(std::move(events_tx)));
  app.status_client = [gets, clients]() -> std::expected<std::unique_ptr<service_client::ZemkTransport>, std::string> {
    ++*clients;
    return std::make_unique<StatusUp>(gets);
  };
  vimra::host::HostCtx ctx;
  EXPECT_FALSE(app.tick(ctx));  // nothing started yet
  app.init(ctx);
  app.init(ctx);
  // The online wake, past any other wake init raised meanwhile (a restore's result, 4).
  const auto deadline = std::chrono::steady_clock::now() + base::testing::kEventBound;
  std::expected<vimra::UserEvent, base::RecvError> event;
  do {
    event = events_rx.recv_until(deadline);
  } while (event && *event != 1);
  ASSERT_EQ(event, (std::expected<vimra::UserEvent, base::RecvError>(1)));
  EXPECT_TRUE(app.tick(ctx));
  EXPECT_TRUE(app.online);
  EXPECT_FALSE(app.tick(ctx));
  EXPECT_EQ(clients->load(), 1);
  EXPECT_EQ(gets->load(), 1);
}

}  // namespace
}  // namespace qorvat::ui
