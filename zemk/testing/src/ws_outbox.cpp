/*
 * Runs one WebSocket as two coroutines: a writer that drains the shared outbox in batches, and a
 * reader that discards what arrives and marks the pipe dead when reading fails. They share the
 * pipe's flags under its mutex and wake through its signal timer. The writer sends what was
 * accepted before it closes, then waits for the reader to finish before it returns.
 */
#include "ws_outbox.hpp"

namespace zemk::testing::detail {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

asio::awaitable<bool> write_all(WsSocket& ws, const std::deque<base::Bytes>& out) {
  for (const base::Bytes& message : out) {
    auto written = co_await ws.async_write(asio::buffer(message), kWsTuple);
    if (std::get<0>(written)) co_return false;
  }
  co_return true;
}

// A poke that came while the writer was busy found nobody waiting: it looks again first.
bool more_to_do(WsOutbox& pipe, bool close_sent) {
  std::lock_guard lock(pipe.mu);
  return !pipe.outbox.empty() || pipe.dead || (pipe.closing && !close_sent);
}

// The wait ends only by a cancel, which arrives as an error code in the dropped tuple and so
// doesn't throw.
asio::awaitable<void> wait_signal(WsOutbox& pipe) {
  pipe.signal.expires_at(asio::steady_timer::time_point::max());
  (void)co_await pipe.signal.async_wait(kWsTuple);
}

asio::awaitable<void> read_until_end(WsSocket& ws, std::shared_ptr<WsOutbox> pipe, std::shared_ptr<bool> reading) {
  beast::flat_buffer buffer;
  for (;;) {
    auto got = co_await ws.async_read(buffer, kWsTuple);
    if (std::get<0>(got)) break;
    buffer.clear();
  }
  {
    // Both flags are set before the cancel, so the woken writer finds the end already recorded.
    std::lock_guard lock(pipe->mu);
    pipe->dead = true;
  }
  *reading = false;
  pipe->signal.cancel();
}

}  // namespace

asio::awaitable<void> pump_outbox(WsSocket& ws, service_client::testing::LoopbackTls::Stream& stream,
                                  std::shared_ptr<WsOutbox> pipe, bool serve) {
  auto reading = std::make_shared<bool>(serve);
  // The reader answers pings (Beast does as it reads) and notices the end.
  if (serve) asio::co_spawn(co_await asio::this_coro::executor, read_until_end(ws, pipe, reading), asio::detached);
  std::deque<base::Bytes> out;
  bool close_sent = false;
  for (;;) {
    bool closing = false, dead = false;
    {
      std::lock_guard lock(pipe->mu);
      // Swapping takes the whole batch and frees the lock before any write is awaited, so offer()
      // isn't held up by a slow socket. It relies on `out` being empty, or messages already sent
      // would go back into the outbox.
      out.swap(pipe->outbox);
      closing = pipe->closing;
      dead = pipe->dead;
    }
    if (dead) break;
    bool written = true;
    if (serve) written = co_await write_all(ws, out);
    out.clear();
    if (!written) break;
    if (closing && !close_sent) {
      // The close goes out once. Afterwards `closing` no longer counts as work, and the loop
      // sleeps until the reader reports the end.
      close_sent = true;
      if (!serve) break;
      auto closed = co_await ws.async_close(websocket::close_code::normal, kWsTuple);
      if (std::get<0>(closed)) break;
    }
    if (!more_to_do(*pipe, close_sent)) co_await wait_signal(*pipe);
  }
  // The reader refers to this frame's stream: wait until it is done.
  beast::get_lowest_layer(stream).close();
  while (*reading) co_await wait_signal(*pipe);
}

}  // namespace zemk::testing::detail
