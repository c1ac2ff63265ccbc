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

namespace zemk::testing {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

using detail::first_value;

}  // namespace

// One open pipe: envelopes wait in the outbox until its writer sends them; the
// signal timer wakes the writer (cancelled on the front's thread).
struct FakeRelay::Pipe : std::enable_shared_from_this<Pipe> {
  explicit Pipe(asio::any_io_executor ex) : signal(ex) { signal.expires_at(asio::steady_timer::time_point::max()); }

  std::mutex mu;
  std::deque<base::Bytes> outbox;
  bool dead = false;     // the reader saw the connection end
  bool closing = false;  // the test closes it
  asio::steady_timer signal;

  bool offer(base::Bytes envelope) {
    {
      std::lock_guard lock(mu);
      if (dead || closing) return false;
      outbox.push_back(std::move(envelope));
    }
    poke();
    return true;
  }
  void poke() {
    asio::post(signal.get_executor(), [self = shared_from_this()] { self->signal.cancel(); });
  }
};

namespace {

using PipeSocket = websocket::stream<service_client::testing::LoopbackTls::Stream&>;

asio::awaitable<bool> write_all(PipeSocket& ws, const std::deque<base::Bytes>& out) {
  for (const base::Bytes& envelope : out) {
    auto written = co_await ws.async_write(asio::buffer(envelope), kTuple);
    if (std::get<0>(written)) co_return false;
  }
  co_return true;
}

// A poke that came while the writer was busy found nobody waiting: it looks again first.
bool more_to_do(FakeRelay::Pipe& pipe, bool close_sent) {
  std::lock_guard lock(pipe.mu);
  return !pipe.outbox.empty() || pipe.dead || (pipe.closing && !close_sent);
}

asio::awaitable<void> wait_signal(FakeRelay::Pipe& pipe) {
  pipe.signal.expires_at(asio::steady_timer::time_point::max());
  (void)co_await pipe.signal.async_wait(kTuple);
}

asio::awaitable<void> read_until_end(PipeSocket& ws, std::shared_ptr<FakeRelay::Pipe> pipe,
                                     std::shared_ptr<bool> reading) {
  beast::flat_buffer buffer;
  for (;;) {
    auto got = co_await ws.async_read(buffer, kTuple);
    if (std::get<0>(got)) break;
    buffer.clear();
  }
  {
    std::lock_guard lock(pipe->mu);
    pipe->dead = true;
  }
  *reading = false;
  pipe->signal.cancel();
}

}  // namespace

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
    pipes_.clear();
  }
  for (auto& p : open) {
    {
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
  const bool reached = pipe && pipe->offer(r.bytes);
  (reached ? delivered_ : dropped_).fetch_add(1);
  qxd::QxdSection ack("relay_ack");
  ack.add_value("reach", qxd::QxdType::u3(reached ? 1 : 0));
  return s.reply(std::move(ack));
}

asio::awaitable<void> FakeRelay::serve_pipe(service_client::testing::HttpsFront::Request request,
                                            service_client::testing::LoopbackTls::Stream& stream) {
  const auto login = service_client::parse_pipe_target(std::string_view(request.target().data(), request.target().size()));
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(clock_.wall_now().time_since_epoch()).count();
  if (!login || !service_client::pipe_login_valid(*login, now)) {
    refused_.fetch_add(1);
    http::response<http::string_body> res{http::status::forbidden, request.version()};
    res.keep_alive(false);
    res.body() = "no valid pipe login";
    res.prepare_payload();
    co_await http::async_write(stream, res, kTuple);
    co_return;
  }
  PipeSocket ws(stream);
  ws.binary(true);
  auto [accept_ec] = co_await ws.async_accept(request, kTuple);
  if (accept_ec) co_return;

  PipeMode mode;
  base::Bytes raw;
  auto pipe = std::make_shared<Pipe>(co_await asio::this_coro::executor);
  {
    std::lock_guard lock(mu_);
    mode = mode_;
    raw = raw_;
    pipes_[login->device] = pipe;
  }
  opened_.fetch_add(1);
  if (mode == PipeMode::close) {
    co_await ws.async_close(websocket::close_code::normal, kTuple);
    co_return;
  }
  if (mode == PipeMode::raw) {
    co_await asio::async_write(stream, asio::buffer(raw), kTuple);
    mode = PipeMode::silent;
  }
  auto reading = std::make_shared<bool>(mode == PipeMode::serve);
  // The reader answers pings (Beast does as it reads) and notices the end.
  if (mode == PipeMode::serve) asio::co_spawn(co_await asio::this_coro::executor, read_until_end(ws, pipe, reading), asio::detached);
  std::deque<base::Bytes> out;
  bool close_sent = false;
  for (;;) {
    bool closing = false, dead = false;
    {
      std::lock_guard lock(pipe->mu);
      out.swap(pipe->outbox);
      closing = pipe->closing;
      dead = pipe->dead;
    }
    if (dead) break;
    bool written = true;
    if (mode == PipeMode::serve) written = co_await write_all(ws, out);
    out.clear();
    if (!written) break;
    if (closing && !close_sent) {
      close_sent = true;
      if (mode == PipeMode::silent) break;
      auto closed = co_await ws.async_close(websocket::close_code::normal, kTuple);
      if (std::get<0>(closed)) break;
    }
    if (!more_to_do(*pipe, close_sent)) co_await wait_signal(*pipe);
  }
  // The reader refers to this frame's stream: wait until it is done.
  beast::get_lowest_layer(stream).close();
  while (*reading) co_await wait_signal(*pipe);
}

}  // namespace zemk::testing
