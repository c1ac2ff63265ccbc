#pragma once
// One frame to a peer over TCP: connect, write the whole frame, close. The
// peer answers nothing; a failure is logged ("PT: TCP send failed to {}: {}")
// and told only to the optional completion, which tests use.

#include <chrono>
#include <expected>
#include <functional>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "base/bytes.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/timer/timers.hpp"

namespace qorvat::network::tcp {

inline constexpr std::chrono::seconds kConnectTimeout{10};
inline constexpr std::chrono::seconds kWriteTimeout{30};

using SendDone = std::function<void(std::expected<void, std::string>)>;

// Starts the send on `io` and returns at once. Gives up on the connect after
// 10 s ("TCP connect timeout") and on the write after 30 s ("TCP write timeout").
void tcp_send_with_timeout(boost::asio::io_context& io, timer::Timers& timers, base::Bytes frame, const SocketAddr& peer,
                           SendDone done = {});

// Socket addresses as TCP endpoints and back (an IPv4-mapped address is read as IPv4).
boost::asio::ip::tcp::endpoint to_tcp_endpoint(const SocketAddr& a);
SocketAddr from_tcp_endpoint(const boost::asio::ip::tcp::endpoint& e);

}  // namespace qorvat::network::tcp
