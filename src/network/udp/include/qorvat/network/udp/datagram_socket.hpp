#pragma once
// A datagram socket as the network thread uses it: non-blocking receive, a
// readiness wait that calls back on the socket's executor, and sends that
// either go out at once or fail. Everything that receives on or sends through
// the device's UDP port takes this interface, so tests can drive it in memory.

#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <system_error>

#include "base/bytes.hpp"
#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::network::udp {

struct Received {
  std::size_t size = 0;  // bytes written into the caller's buffer
  SocketAddr from;
};

class DatagramSocket {
 public:
  virtual ~DatagramSocket() = default;

  // One datagram, or an error; std::errc::operation_would_block when none waits.
  virtual std::expected<Received, std::error_code> try_receive(std::span<std::uint8_t> buffer) = 0;
  // Calls `ready` once, on the socket's executor, when a datagram may be waiting
  // (or with the error that ended the wait).
  virtual void async_wait_readable(std::function<void(std::error_code)> ready) = 0;
  // Hands one datagram to the network stack.
  virtual std::expected<void, std::error_code> send_to(base::ByteView bytes, const SocketAddr& to) = 0;
  virtual SocketAddr local_addr() const = 0;
};

// Sends `bytes` as one datagram; the bytes sent, or the socket's error. Empty
// bytes are not sent and count as 0 bytes sent. The relay's zero address
// (unspecified IP, port 0) is no destination and fails with
// std::errc::destination_address_required.
std::expected<std::size_t, std::error_code> udp_send_to(DatagramSocket& socket, base::ByteView bytes,
                                                        const SocketAddr& to);

}  // namespace qorvat::network::udp
