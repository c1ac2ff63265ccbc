// The notice socket for real: a listener on the secure WebSocket "/ws" of the
// fake service's HTTPS front over loopback TLS, woken by the notice for its
// handle, and ended by a message past the bound.

#include <gtest/gtest.h>

#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "base/testing/eventually.hpp"
#include "base/testing/sandbox.hpp"
#include "qorvat/network/zemk/relay/notice_listener.hpp"
#include "qorvat/network/zemk/relay/wss_pipe.hpp"
#include "service_client/testing/https_front.hpp"
#include "service_client/testing/test_ca.hpp"
#include "zemk/testing/fake_notice_feed.hpp"
#include "zemk/testing/fake_zemk_service.hpp"
#include "pair_notice_testing.hpp"

namespace qorvat::network::zemk {
namespace {

namespace asio = boost::asio;
using base::testing::eventually;
using service_client::testing::HttpsFront;
using testing::handle_hash;

struct NoticeSocketTest : base::testing::SandboxTest {
  service_client::testing::TestCa ca{"notice test CA"};
  ::zemk::testing::FakeZemkService service;
  ::zemk::testing::FakeNoticeFeed feed;
  HttpsFront front{service, ca.issue({"IP:127.0.0.1"}), HttpsFront::Mode::serve, feed.endpoint()};
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{io.get_executor()};
  std::thread runtime{[this] { io.run(); }};
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> ended{false};

  ~NoticeSocketTest() override {
    cancel->store(true);
    work.reset();
    io.stop();
    runtime.join();
  }

  // A request listener for handle 0x42..., once its socket is open at the service.
  base::Receiver<::zemk::NoticeWake> listen() {
    service_client::ServiceConfig config;
    config.base_url = front.url();
    config.ca_pem = ca.certificate_pem();
    auto connector = make_wss_notice_connector(io, config);
    EXPECT_TRUE(connector) << connector.error();
    auto [tx, rx] = base::channel<::zemk::NoticeWake>();
    NoticeRuntime runtime_of{&io, connector ? *connector : nullptr, std::make_shared<timer::AsioTimers>(io)};
    request_notice_listener(runtime_of, NoticeListenerState{std::move(tx), cancel, handle_hash(0x42)},
                            [this] { ended.store(true); });
    EXPECT_TRUE(eventually([&] { return feed.open_sockets() == 1 || ended.load(); }));
    EXPECT_FALSE(ended.load()) << "the socket at /ws did not open";
    return std::move(rx);
  }
};

TEST_F(NoticeSocketTest, TheNoticeForTheWatchedHandleWakesTheListener) {
  auto wakes = listen();
  feed.push_notice("request", handle_hash(0x43));
  feed.push_notice("offline", handle_hash(0x42));
  feed.push_notice("request", handle_hash(0x42));
  ASSERT_TRUE(eventually([&] { return wakes.try_recv().has_value(); }));
  EXPECT_FALSE(wakes.try_recv()) << "one wake: the others were for another handle or kind";
  EXPECT_FALSE(ended.load());
}

TEST_F(NoticeSocketTest, AMessagePastTheBoundEndsTheListener) {
  auto wakes = listen();
  feed.push(base::Bytes(kMaxNoticeBytes + 1, 0x00));
  feed.push_notice("request", handle_hash(0x42));
  ASSERT_TRUE(eventually([&] { return ended.load(); }));
  EXPECT_FALSE(wakes.try_recv());
  EXPECT_TRUE(eventually([&] { return feed.open_sockets() == 0; })) << "the listener closed its socket";
}

}  // namespace
}  // namespace qorvat::network::zemk
