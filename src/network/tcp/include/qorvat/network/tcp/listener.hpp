#pragma once
// The TCP listener on the device's port: dual-stack on [::] where the system
// allows it (IPv4 peers arrive as IPv4-mapped addresses), else IPv4 only.

#include <cstdint>
#include <expected>
#include <system_error>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace qorvat::network::tcp {

// Port 0 takes any free port.
std::expected<boost::asio::ip::tcp::acceptor, std::error_code> open_tcp_listener(boost::asio::io_context& io,
                                                                                 std::uint16_t port);

}  // namespace qorvat::network::tcp
