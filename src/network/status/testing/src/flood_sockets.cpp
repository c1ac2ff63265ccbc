#include "qorvat/network/status/testing/flood_sockets.hpp"

#include <array>

#include <boost/asio/buffer.hpp>

#include "qorvat/network/udp/asio_socket.hpp"

namespace qorvat::network::status::testing {

std::expected<FloodSockets, std::string> FloodSockets::open(const IpAddr& from, std::size_t count) {
  FloodSockets out;
  const auto local = udp::to_endpoint(SocketAddr{from, 0});
  for (std::size_t i = 0; i < count; ++i) {
    boost::asio::ip::udp::socket s(*out.io_);
    boost::system::error_code ec;
    s.open(local.protocol(), ec);
    if (!ec) s.bind(local, ec);
    if (ec) return std::unexpected("UDP socket on " + from.to_text() + ": " + ec.message());
    out.sockets_.push_back(std::move(s));
  }
  return out;
}

bool FloodSockets::send(base::ByteView datagram, const SocketAddr& to) {
  if (sockets_.empty()) return false;
  auto& s = sockets_[next_];
  next_ = (next_ + 1) % sockets_.size();
  boost::system::error_code ec;
  s.send_to(boost::asio::buffer(datagram.data(), datagram.size()), udp::to_endpoint(to), 0, ec);
  return !ec;
}

std::vector<base::Bytes> FloodSockets::take_received() {
  std::vector<base::Bytes> out;
  std::array<std::uint8_t, 65'536> buffer;
  for (auto& s : sockets_) {
    boost::system::error_code ec;
    s.non_blocking(true, ec);
    while (!ec) {
      const std::size_t n = s.receive(boost::asio::buffer(buffer), 0, ec);
      if (!ec) out.emplace_back(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    }
    s.non_blocking(false, ec);
  }
  return out;
}

std::expected<void, std::string> IdleConnections::open(const IpAddr& from, const SocketAddr& to) {
  const auto remote = udp::to_endpoint(to);
  const boost::asio::ip::tcp::endpoint target(remote.address(), remote.port());
  const boost::asio::ip::tcp::endpoint local(udp::to_endpoint(SocketAddr{from, 0}).address(), 0);
  boost::asio::ip::tcp::socket s(*io_);
  boost::system::error_code ec;
  s.open(target.protocol(), ec);
  if (!ec) s.bind(local, ec);
  if (!ec) s.connect(target, ec);
  if (ec) return std::unexpected("TCP connection from " + from.to_text() + " to " + to.to_text() + ": " + ec.message());
  s.non_blocking(true, ec);
  sockets_.push_back(std::move(s));
  return {};
}

std::size_t IdleConnections::closed_by_peer() {
  std::size_t closed = 0;
  for (auto& s : sockets_) {
    std::array<std::uint8_t, 64> sink{};
    boost::system::error_code ec;
    (void)s.read_some(boost::asio::buffer(sink), ec);
    if (ec && ec != boost::asio::error::would_block && ec != boost::asio::error::try_again) ++closed;
  }
  return closed;
}

}  // namespace qorvat::network::status::testing
