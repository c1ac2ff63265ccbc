/*
 * Pushes notices to each client connected to the "/ws" WebSocket endpoint. listen_to hooks the
 * feed to the service, whose notices are encoded as one message and offered to the open sockets'
 * outboxes, from which each connection's coroutine sends them. The feed holds weak references, so
 * a socket leaves it when its coroutine ends.
 */
#include "zemk/testing/fake_notice_feed.hpp"

#include <boost/beast/http.hpp>

#include "qxd/builder.hpp"
#include "ws_outbox.hpp"

namespace zemk::testing {

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;


}  // namespace

struct FakeNoticeFeed::Socket : detail::WsOutbox {
  using WsOutbox::WsOutbox;
};

FakeNoticeFeed::FakeNoticeFeed() = default;
FakeNoticeFeed::~FakeNoticeFeed() {
  // The hook set by listen_to captures this, so it is replaced with an empty one before the feed
  // goes away. The service must therefore still exist here.
  if (heard_) heard_->on_notice({});
}

void FakeNoticeFeed::listen_to(FakeZemkService& service) {
  heard_ = &service;
  service.on_notice([this](std::string_view k, const Key32& hp) { push_notice(k, hp); });
}

service_client::testing::HttpsFront::Upgrade FakeNoticeFeed::endpoint() {
  return [this](service_client::testing::HttpsFront::Request request,
                service_client::testing::LoopbackTls::Stream& stream) { return serve(std::move(request), stream); };
}

base::Bytes FakeNoticeFeed::notice(std::string_view k, const Key32& hp) {
  qxd::QxdSection section("pair_evt");
  section.add_value("k", qxd::QxdType::text(qxd::Kind::x, std::string(k)));
  section.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(hp.begin(), hp.end())));
  qxd::QxdBuilder builder;
  builder.add_section(std::move(section));
  // value() throws if the section cannot be built.
  return builder.build().value();
}

void FakeNoticeFeed::push_notice(std::string_view k, const Key32& hp) { push(notice(k, hp)); }

// The message goes to each open socket whatever its handle proof, and isn't kept for later ones.
// Offering happens outside mu_, on shared pointers that keep the sockets alive.
void FakeNoticeFeed::push(const base::Bytes& message) {
  std::vector<std::shared_ptr<Socket>> open;
  {
    std::lock_guard lock(mu_);
    std::erase_if(sockets_, [](const auto& w) { return w.expired(); });
    for (const auto& w : sockets_) {
      if (auto s = w.lock()) open.push_back(std::move(s));
    }
  }
  for (const auto& s : open) s->offer(message);
}

std::size_t FakeNoticeFeed::open_sockets() const {
  std::lock_guard lock(mu_);
  std::size_t n = 0;
  for (const auto& w : sockets_) {
    // A socket may still be referenced while no longer live, so both are checked.
    if (auto s = w.lock(); s && s->live()) ++n;
  }
  return n;
}

asio::awaitable<void> FakeNoticeFeed::serve(service_client::testing::HttpsFront::Request request,
                                            service_client::testing::LoopbackTls::Stream& stream) {
  if (std::string_view(request.target().data(), request.target().size()) != "/ws") {
    http::response<http::string_body> res{http::status::not_found, request.version()};
    res.keep_alive(false);
    res.prepare_payload();
    co_await http::async_write(stream, res, detail::kWsTuple);
    co_return;
  }
  detail::WsSocket ws(stream);
  ws.binary(true);
  auto [accept_ec] = co_await ws.async_accept(request, detail::kWsTuple);
  if (accept_ec) co_return;
  // Registered after the handshake, so a failed upgrade never appears in open_sockets(). This
  // local is the strong reference that keeps the weak entry valid until the pump returns.
  auto socket = std::make_shared<Socket>(co_await asio::this_coro::executor);
  {
    std::lock_guard lock(mu_);
    sockets_.push_back(socket);
  }
  co_await detail::pump_outbox(ws, stream, socket, true);
}

}  // namespace zemk::testing
