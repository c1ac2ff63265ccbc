/*
 * Runs open, bind and connect in turn, each only if the last succeeded, all synchronously.
 */
#include "qorvat/network/udp/route_source.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

namespace qorvat::network::udp {

std::optional<Ipv4Octets> route_source_v4(const Ipv4Octets& target, std::uint16_t port) {
  namespace ip = boost::asio::ip;
  boost::asio::io_context io;
  ip::udp::socket socket(io);
  boost::system::error_code ec;
  socket.open(ip::udp::v4(), ec);
  if (!ec) socket.bind(ip::udp::endpoint(ip::address_v4::any(), 0), ec);
  if (!ec) socket.connect(ip::udp::endpoint(ip::address_v4(target), port), ec);
  if (ec) return std::nullopt;
  const auto local = socket.local_endpoint(ec);
  if (ec || !local.address().is_v4()) return std::nullopt;
  return local.address().to_v4().to_bytes();
}

}  // namespace qorvat::network::udp
