#pragma once
// The TLS connection every async service client opens: the name looked up (a
// literal address needs none), the TCP connect, the server name sent by SNI and
// the certificate checked against the configured authorities and the host name,
// all under one deadline.

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/ssl.hpp>

#include "service_client/https_client.hpp"
#include "service_client/service_config.hpp"
#include "service_client/transport.hpp"

namespace service_client {

using TlsStream = boost::asio::ssl::stream<boost::beast::tcp_stream>;

// TLS 1.2 and later, peers checked against the configured authorities (else the
// system's store). An error text when the authorities do not load.
std::expected<void, std::string> configure_client_tls(boost::asio::ssl::context& tls, const ServiceConfig& config);

// A failure of `step` ("connect", "read", ...) with the cause its error code names.
TransportFailure transport_failure(const boost::system::error_code& ec, std::string_view step);
inline std::unexpected<TransportFailure> transport_failed(const boost::system::error_code& ec,
                                                          std::string_view step) {
  return std::unexpected(transport_failure(ec, step));
}

// The completion token of the clients' coroutines: the error code comes back with the result.
inline constexpr auto kTuple = boost::asio::as_tuple(boost::asio::use_awaitable);

// A connection whose handshake completed; it runs on the calling coroutine's executor.
boost::asio::awaitable<std::expected<std::unique_ptr<TlsStream>, TransportFailure>> open_tls_connection(
    boost::asio::ssl::context& tls, const HttpsTarget& target, std::chrono::steady_clock::time_point deadline);

}  // namespace service_client
