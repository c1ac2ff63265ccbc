#pragma once
// The server side of the fake service's WebSockets: what waits to be written on
// one open socket, and the loop that writes it while a reader answers pings and
// notices the client's end.

#include <deque>
#include <memory>
#include <mutex>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "base/bytes.hpp"
#include "service_client/testing/loopback_tls.hpp"

namespace zemk::testing::detail {

using WsSocket = boost::beast::websocket::stream<service_client::testing::LoopbackTls::Stream&>;
inline constexpr auto kWsTuple = boost::asio::as_tuple(boost::asio::use_awaitable);

// Messages wait here until the socket's writer sends them; the signal timer
// wakes the writer (cancelled on the front's thread).
struct WsOutbox : std::enable_shared_from_this<WsOutbox> {
  explicit WsOutbox(boost::asio::any_io_executor ex) : signal(ex) {
    signal.expires_at(boost::asio::steady_timer::time_point::max());
  }

  std::mutex mu;
  std::deque<base::Bytes> outbox;
  bool dead = false;     // the reader saw the connection end
  bool closing = false;  // the test closes it
  boost::asio::steady_timer signal;

  bool offer(base::Bytes message) {
    {
      std::lock_guard lock(mu);
      if (dead || closing) return false;
      outbox.push_back(std::move(message));
    }
    poke();
    return true;
  }
  void poke() {
    boost::asio::post(signal.get_executor(), [self = shared_from_this()] { self->signal.cancel(); });
  }
  bool live() {
    std::lock_guard lock(mu);
    return !dead && !closing;
  }
};

// Until the connection ends: writes what is offered (only when `serve`; a
// silent socket reads and writes nothing), closes once the test asks, then
// waits for its reader.
boost::asio::awaitable<void> pump_outbox(WsSocket& ws, service_client::testing::LoopbackTls::Stream& stream,
                                         std::shared_ptr<WsOutbox> pipe, bool serve);

}  // namespace zemk::testing::detail
