#pragma once
// The sending side of a flood: UDP sockets of one source address, each on its
// own port, taking turns; and TCP connections opened to a port and then left
// silent, as a peer that holds slots would.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>

#include "base/bytes.hpp"
#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::network::status::testing {

class FloodSockets {
 public:
  // `count` sockets bound to `from` (its port is ignored: each gets its own).
  static std::expected<FloodSockets, std::string> open(const IpAddr& from, std::size_t count);

  // Sends from the next socket in turn; false when the system refused the datagram.
  bool send(base::ByteView datagram, const SocketAddr& to);
  std::size_t size() const { return sockets_.size(); }
  // What came back to the sockets and waits there, taken without waiting.
  std::vector<base::Bytes> take_received();

 private:
  std::unique_ptr<boost::asio::io_context> io_ = std::make_unique<boost::asio::io_context>();
  std::vector<boost::asio::ip::udp::socket> sockets_;
  std::size_t next_ = 0;
};

class IdleConnections {
 public:
  // Connects from `from` (any port) to `to` and sends nothing.
  std::expected<void, std::string> open(const IpAddr& from, const SocketAddr& to);

  std::size_t size() const { return sockets_.size(); }
  // Connections the other side has closed (each is looked at without waiting).
  std::size_t closed_by_peer();
  void close_all() { sockets_.clear(); }

 private:
  std::unique_ptr<boost::asio::io_context> io_ = std::make_unique<boost::asio::io_context>();
  std::vector<boost::asio::ip::tcp::socket> sockets_;
};

}  // namespace qorvat::network::status::testing
