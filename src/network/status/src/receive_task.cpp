#include "qorvat/network/status/receive_task.hpp"

#include <boost/asio/post.hpp>

#include "logging/log.hpp"
#include "qorvat/network/status/datagram_class.hpp"

namespace qorvat::network::status {

UdpReceiveTask::UdpReceiveTask(boost::asio::io_context& io, StatusChecker state, std::uint64_t seed)
    : io_(io), receiver_(std::move(state)), rng_(seed) {}

std::shared_ptr<UdpReceiveTask> UdpReceiveTask::spawn(boost::asio::io_context& io, StatusChecker state,
                                                      std::uint64_t seed) {
  auto task = std::make_shared<UdpReceiveTask>(io, std::move(state), seed);
  logging::log_record(logging::Level::info, "Status: Receiver task started, waiting for UDP packets...");
  task->schedule();
  return task;
}

std::shared_ptr<UdpReceiveTask> udp_receive_task(boost::asio::io_context& io, StatusChecker state) {
  return UdpReceiveTask::spawn(io, std::move(state));
}

void UdpReceiveTask::schedule() {
  if (turn_posted_) return;
  turn_posted_ = true;
  boost::asio::post(io_, [self = shared_from_this()] { self->turn(); });
}

void UdpReceiveTask::take(base::ByteView datagram, const SocketAddr& from, const std::optional<Key32>& relayed_by) {
  const auto at = receiver_.state().clock->monotonic_now();
  arrival_ = Arrival{at, receiver_.handle(datagram, from, at, relayed_by)};
}

bool UdpReceiveTask::try_socket() {
  auto& socket = receiver_.state().socket;
  if (!socket) return false;
  auto got = socket->try_receive(buffer_);
  if (got) {
    take(base::ByteView(buffer_.data(), got->size), got->from);
    return true;
  }
  // A receive error other than "nothing waiting" is dropped; the loop goes on.
  return got.error() != std::errc::operation_would_block && got.error() != std::errc::resource_unavailable_try_again;
}

bool UdpReceiveTask::try_inject() {
  if (!inject_open_) return false;
  auto frame = receiver_.state().inject->try_pop();
  if (frame) {
    take(frame->frame, kRelaySource, frame->sender);
    return true;
  }
  if (frame.error() == base::RecvError::closed) inject_open_ = false;
  return false;
}

void UdpReceiveTask::turn() {
  turn_posted_ = false;
  if (arrival_) {
    const Arrival a = *std::exchange(arrival_, std::nullopt);
    const auto now = receiver_.state().clock->monotonic_now();
    const auto away = now > a.at ? std::chrono::duration_cast<std::chrono::milliseconds>(now - a.at)
                                 : std::chrono::milliseconds(0);
    if (away >= kAwayLogThreshold) {
      logging::log_record(logging::Level::info,
                          "RECV: the receive loop was away {} ms handling a {} datagram — media behind it waited "
                          "that long",
                          {logging::LogValue::of_unsigned(static_cast<std::uint64_t>(away.count())),
                           logging::LogValue::of_text(std::string(a.label))});
    }
  }
  const bool socket_first = (rng_() & 1) != 0;
  const bool took = socket_first ? (try_socket() || try_inject()) : (try_inject() || try_socket());
  if (took) {
    schedule();
    return;
  }
  arm();
}

void UdpReceiveTask::arm() {
  auto& state = receiver_.state();
  if (state.socket && !socket_waiting_) {
    socket_waiting_ = true;
    // The waits are kept by the socket and the queue, which the task itself
    // holds: they point back at it weakly.
    state.socket->async_wait_readable([weak = weak_from_this()](std::error_code ec) {
      auto self = weak.lock();
      if (!self) return;
      self->socket_waiting_ = false;
      if (ec == std::errc::operation_canceled) return;  // the socket was closed under the task
      self->schedule();
    });
  }
  if (inject_open_ && !inject_waiting_) {
    inject_waiting_ = true;
    state.inject->async_wait(io_, [weak = weak_from_this()] {
      auto self = weak.lock();
      if (!self) return;
      self->inject_waiting_ = false;
      self->schedule();
    });
  }
}

}  // namespace qorvat::network::status
