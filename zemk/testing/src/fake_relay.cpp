/*
 * Passes relayed envelopes to devices that hold an open WebSocket pipe. serve_pipe checks the
 * login, accepts the socket and files its outbox under the device key; relay finds that outbox and
 * offers it the envelope, and the pipe's coroutine sends it. Tests choose how new pipes behave,
 * and can close or query open ones. The relay's mutex guards the map and settings, while each pipe
 * has its own for its state.
 */
#include "zemk/testing/fake_relay.hpp"

#include <deque>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "service_client/pipe_login.hpp"
#include "first_value.hpp"
#include "ws_outbox.hpp"

namespace zemk::testing {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

using detail::kWsTuple;

using detail::first_value;

}  // namespace

// One open pipe: envelopes wait in its outbox until its writer sends them.
struct FakeRelay::Pipe : detail::WsOutbox {
  using WsOutbox::WsOutbox;
};

// The handler captures this, so the relay must outlive the last relay call the service makes.
FakeRelay::FakeRelay(FakeZemkService& service, base::Clock& clock) : clock_(clock) {
  service.on("relay", [this](FakeZemkService& s, const ServiceRequest& r) { return relay(s, r); });
}

FakeRelay::~FakeRelay() = default;

service_client::testing::HttpsFront::Upgrade FakeRelay::pipe_endpoint() {
  return [this](service_client::testing::HttpsFront::Request request,
                service_client::testing::LoopbackTls::Stream& stream) {
    return serve_pipe(std::move(request), stream);
  };
}

// Read once when a pipe opens, so pipes already open keep the mode they started with. The raw
// bytes work the same way.
void FakeRelay::set_pipe_mode(PipeMode mode) {
  std::lock_guard lock(mu_);
  mode_ = mode;
}

void FakeRelay::set_pipe_raw(base::Bytes bytes) {
  std::lock_guard lock(mu_);
  raw_ = std::move(bytes);
}

void FakeRelay::close_pipes() {
  std::vector<std::shared_ptr<Pipe>> open;
  {
    std::lock_guard lock(mu_);
    for (auto& [key, weak] : pipes_) {
      if (auto p = weak.lock()) open.push_back(std::move(p));
    }
    // Forgotten before they are told to close, so from here on relay and pipe_open no longer find
    // these devices.
    pipes_.clear();
  }
  for (auto& p : open) {
    {
      // mu_ is already released here. pipe_open takes mu_ first and the pipe's mutex second, so
      // code holding a pipe's mutex must not go on to take mu_, or the two can deadlock.
      std::lock_guard lock(p->mu);
      p->closing = true;
    }
    p->poke();
  }
}

bool FakeRelay::pipe_open(const Key32& device) const {
  std::lock_guard lock(mu_);
  auto it = pipes_.find(device);
  if (it == pipes_.end()) return false;
  auto p = it->second.lock();
  if (!p) return false;
  std::lock_guard plock(p->mu);
  return !p->dead && !p->closing;
}

// An absent recipient is not an error: the ack still comes, with reach 0, and the envelope counts
// as dropped. With a pipe that accepts it, reach is 1 and it counts as delivered.
service_client::HttpReply FakeRelay::relay(FakeZemkService& s, const ServiceRequest& r) {
  const qxd::QxdType* recipient = first_value(r.section, "recipient");
  const qxd::QxdType* payload = first_value(r.section, "payload");
  std::optional<Key32> key;
  if (recipient) {
    if (auto k = recipient->as_bytes32()) key = *k;
  }
  if (!key || !payload || payload->kind() != qxd::Kind::v) {
    return s.refuse(reason::bad_request, "relay needs a recipient and a payload");
  }
  std::shared_ptr<Pipe> pipe;
  {
    std::lock_guard lock(mu_);
    if (auto it = pipes_.find(*key); it != pipes_.end()) pipe = it->second.lock();
  }
  // The whole request is passed on as it arrived, not just its payload value.
  const bool reached = pipe && pipe->offer(r.bytes);
  (reached ? delivered_ : dropped_).fetch_add(1);
  qxd::QxdSection ack("relay_ack");
  ack.add_value("reach", qxd::QxdType::u3(reached ? 1 : 0));
  return s.reply(std::move(ack));
}

asio::awaitable<void> FakeRelay::serve_pipe(service_client::testing::HttpsFront::Request request,
                                            service_client::testing::LoopbackTls::Stream& stream) {
  const auto login = service_client::parse_pipe_target(std::string_view(request.target().data(), request.target().size()));
  // Login times are judged by the clock given to the constructor, in whole seconds, so a test's
  // clock decides whether a login is still valid.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(clock_.wall_now().time_since_epoch()).count();
  if (!login || !service_client::pipe_login_valid(*login, now)) {
    refused_.fetch_add(1);
    http::response<http::string_body> res{http::status::forbidden, request.version()};
    res.keep_alive(false);
    res.body() = "no valid pipe login";
    res.prepare_payload();
    co_await http::async_write(stream, res, kWsTuple);
    co_return;
  }
  detail::WsSocket ws(stream);
  ws.binary(true);
  auto [accept_ec] = co_await ws.async_accept(request, kWsTuple);
  if (accept_ec) co_return;

  PipeMode mode;
  base::Bytes raw;
  auto pipe = std::make_shared<Pipe>(co_await asio::this_coro::executor);
  {
    std::lock_guard lock(mu_);
    mode = mode_;
    raw = raw_;
    // A device that connects again takes over the entry; its earlier socket isn't closed by this,
    // but gets no further envelopes. The map holds a weak reference, so the entry goes stale when
    // this coroutine ends.
    pipes_[login->device] = pipe;
  }
  opened_.fetch_add(1);
  if (mode == PipeMode::close) {
    co_await ws.async_close(websocket::close_code::normal, kWsTuple);
    co_return;
  }
  if (mode == PipeMode::raw) {
    // Written to the stream below the WebSocket layer, without a frame header, so the client reads
    // these bytes as if they were frames. The connection then stays on as a silent one.
    co_await asio::async_write(stream, asio::buffer(raw), kWsTuple);
    mode = PipeMode::silent;
  }
  co_await detail::pump_outbox(ws, stream, pipe, mode == PipeMode::serve);
}

}  // namespace zemk::testing
