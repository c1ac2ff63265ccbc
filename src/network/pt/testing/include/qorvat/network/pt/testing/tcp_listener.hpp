#pragma once
// A loopback TCP listener that takes one payload per connection, read to the
// sender's close, on a thread of its own; and the blocking send that goes with it.

#include <condition_variable>
#include <cstdint>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/bytes.hpp"
#include "base/unique_fd.hpp"
#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::network::pt::testing {

class TcpListener {
 public:
  // Listens on 127.0.0.1:`port` (0: any free port).
  static std::expected<std::unique_ptr<TcpListener>, std::string> open(std::uint16_t port);
  ~TcpListener();

  std::uint16_t port() const { return port_; }
  // The payloads received so far.
  std::vector<base::Bytes> received() const;
  // Waits (on the listener's own progress, at most `seconds`) until `n` payloads are in.
  bool wait_for(std::size_t n, int seconds = 10) const;

 private:
  TcpListener(base::UniqueFd fd, std::uint16_t port);
  void run();

  base::UniqueFd fd_;
  base::UniqueFd wake_read_;
  base::UniqueFd wake_write_;
  std::uint16_t port_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<base::Bytes> received_;
  std::thread thread_;
};

// Connects, writes the whole payload and closes.
std::expected<void, std::string> tcp_send_blocking(base::ByteView payload, const SocketAddr& to);

}  // namespace qorvat::network::pt::testing
