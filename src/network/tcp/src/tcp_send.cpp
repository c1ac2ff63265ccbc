/*
 * Sends one frame over its own TCP connection and reports the outcome through a callback.
 * Connecting and writing run one after the other, each under its own timer, and success, socket
 * error and timeout all end in the same closing step. A flag set there makes late completions
 * return without effect. The operation object is owned by the handlers and timer callbacks that
 * captured it, so callers hold no handle to it.
 */
#include "qorvat/network/tcp/tcp_send.hpp"

#include <memory>

#include <boost/asio/write.hpp>

#include "base/close_on_exec.hpp"
#include "logging/log.hpp"
#include "qorvat/network/udp/asio_socket.hpp"

namespace qorvat::network::tcp {

namespace {

using boost::asio::ip::tcp;

class SendOp : public std::enable_shared_from_this<SendOp> {
 public:
  SendOp(boost::asio::io_context& io, timer::Timers& timers, base::Bytes frame, const SocketAddr& peer, SendDone done)
      : socket_(io), timers_(timers), frame_(std::move(frame)), peer_(peer), done_(std::move(done)) {}

  void start() {
    // Opened here rather than by the connect, so the descriptor is close-on-exec
    // (a failed open is left to the connect, which reports it).
    boost::system::error_code ec;
    const tcp::endpoint to = to_tcp_endpoint(peer_);
    socket_.open(to.protocol(), ec);
    if (!ec) base::set_close_on_exec(socket_.native_handle());
    // Started before the connect, so the attempt is under a deadline from the outset.
    timer_ = timers_.start(kConnectTimeout, [self = shared_from_this()] { self->finish("TCP connect timeout"); });
    socket_.async_connect(to, [self = shared_from_this()](const boost::system::error_code& ec) {
      self->connected(ec);
    });
  }

 private:
  void connected(const boost::system::error_code& ec) {
    if (finished_) return;
    // Without this the connect deadline could still fire and end a write already in progress.
    timer_->cancel();
    if (ec) return finish(ec.message());
    timer_ = timers_.start(kWriteTimeout, [self = shared_from_this()] { self->finish("TCP write timeout"); });
    // The buffer only refers to the bytes, so they live in a member that the captured self keeps
    // alive. The handler runs after the whole frame is written or on the first error.
    boost::asio::async_write(socket_, boost::asio::buffer(frame_),
                             [self = shared_from_this()](const boost::system::error_code& e, std::size_t) {
                               self->written(e);
                             });
  }

  void written(const boost::system::error_code& ec) {
    if (finished_) return;
    timer_->cancel();
    if (ec) return finish(ec.message());
    finish({});
  }

  // Ends the send once: closes the socket (a pending connect or write then
  // completes as aborted and is ignored), logs a failure, tells the caller.
  void finish(std::optional<std::string> error) {
    if (finished_) return;
    // Set before the socket is closed and the callback runs, so anything that comes back here
    // returns at once.
    finished_ = true;
    boost::system::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    if (error) {
      logging::log_record(logging::Level::info, "PT: TCP send failed to {}: {}",
                          {logging::LogValue::of_addr(peer_.to_log()), logging::LogValue::of_text(*error)});
    }
    // The log line above comes first because the error text is moved out here.
    if (done_) {
      if (error) {
        done_(std::unexpected(std::move(*error)));
      } else {
        done_({});
      }
    }
  }

  tcp::socket socket_;
  // Held by reference: the timers must outlive the operation.
  timer::Timers& timers_;
  base::Bytes frame_;
  SocketAddr peer_;
  SendDone done_;
  std::shared_ptr<timer::Timer> timer_;
  bool finished_ = false;
};

}  // namespace

void tcp_send_with_timeout(boost::asio::io_context& io, timer::Timers& timers, base::Bytes frame, const SocketAddr& peer,
                           SendDone done) {
  // start() calls shared_from_this(), so a shared_ptr must already own the object.
  std::make_shared<SendOp>(io, timers, std::move(frame), peer, std::move(done))->start();
}

tcp::endpoint to_tcp_endpoint(const SocketAddr& a) {
  // The normalized address decides the protocol family the socket is opened with.
  return tcp::endpoint(udp::to_endpoint(a.normalized()).address(), a.port);
}

SocketAddr from_tcp_endpoint(const tcp::endpoint& e) {
  return udp::from_endpoint(boost::asio::ip::udp::endpoint(e.address(), e.port()));
}

}  // namespace qorvat::network::tcp
