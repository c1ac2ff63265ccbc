#pragma once
// The UDP receive task: the one reader of the device's UDP socket, on the
// network thread's single-threaded io_context. Each turn it takes one datagram
// from the socket or one frame from the relay inject queue (which one is tried
// first is drawn at random every turn, so neither starves the other), handles
// it completely, and logs when a datagram kept it away from the socket for
// 20 ms or more.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string_view>

#include <boost/asio/io_context.hpp>

#include "qorvat/network/status/udp_receiver.hpp"

namespace qorvat::network::status {

inline constexpr std::chrono::milliseconds kAwayLogThreshold{20};

class UdpReceiveTask : public std::enable_shared_from_this<UdpReceiveTask> {
 public:
  // Logs its start and begins waiting. The caller keeps the task: a waiting
  // task is held only by the handle returned.
  static std::shared_ptr<UdpReceiveTask> spawn(boost::asio::io_context& io, StatusChecker state,
                                               std::uint64_t seed = std::random_device{}());

  UdpReceiver& receiver() { return receiver_; }

  UdpReceiveTask(boost::asio::io_context& io, StatusChecker state, std::uint64_t seed);

 private:
  void turn();
  void schedule();
  void arm();
  void take(base::ByteView datagram, const SocketAddr& from, const std::optional<Key32>& relayed_by = std::nullopt);
  bool try_socket();
  bool try_inject();

  boost::asio::io_context& io_;
  UdpReceiver receiver_;
  std::mt19937_64 rng_;
  std::array<std::uint8_t, 65'536> buffer_{};
  struct Arrival {
    base::Clock::Monotonic at;
    std::string_view label;
  };
  std::optional<Arrival> arrival_;
  bool inject_open_ = true;
  bool socket_waiting_ = false;
  bool inject_waiting_ = false;
  bool turn_posted_ = false;
};

// Spawns the task on the network thread's io_context.
std::shared_ptr<UdpReceiveTask> udp_receive_task(boost::asio::io_context& io, StatusChecker state);

}  // namespace qorvat::network::status
