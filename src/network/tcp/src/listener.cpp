/*
 * Opens the listening socket with one helper that runs at most twice, first for IPv6 with IPv4 let
 * in, then for IPv4 alone if the first attempt fails.
 */
#include "qorvat/network/tcp/listener.hpp"

#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/socket_base.hpp>

#include "base/close_on_exec.hpp"

namespace qorvat::network::tcp {

namespace {

using boost::asio::ip::tcp;

std::expected<tcp::acceptor, std::error_code> open_on(boost::asio::io_context& io, const tcp::endpoint& at) {
  tcp::acceptor a(io);
  boost::system::error_code ec;
  a.open(at.protocol(), ec);
  if (!ec) base::set_close_on_exec(a.native_handle());
  // Has to come before bind, which fixes whether the socket also takes IPv4.
  if (!ec && at.address().is_v6()) a.set_option(boost::asio::ip::v6_only(false), ec);
  if (!ec) a.set_option(boost::asio::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(at, ec);
  if (!ec) a.listen(boost::asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected(std::error_code(ec.value(), std::system_category()));
  return a;
}

}  // namespace

std::expected<tcp::acceptor, std::error_code> open_tcp_listener(boost::asio::io_context& io, std::uint16_t port) {
  auto dual = open_on(io, tcp::endpoint(tcp::v6(), port));
  if (dual) return dual;
  // Any failure above leads here, a taken port included, and the caller sees only this second
  // error.
  return open_on(io, tcp::endpoint(tcp::v4(), port));
}

}  // namespace qorvat::network::tcp
