#pragma once
// The async client behind the service seam: Boost.Beast over Asio SSL. The peer
// is verified against the configured authorities (else the system's store),
// the server name goes out by SNI and must match the certificate, and one
// deadline covers the whole request: name lookup, connect, handshake, send and
// the body. A reply body past the configured cap fails the request. Idle
// connections stay open for the client's next request.

#include <expected>
#include <memory>
#include <string>

#include "service_client/service_config.hpp"
#include "service_client/transport.hpp"

namespace boost::asio {
class io_context;
}

namespace service_client {

// Runs on `io`, which must outlive the client. Errors: the base URL does not
// read as "https://HOST[:PORT][/]", or the authorities do not load.
std::expected<std::unique_ptr<AsyncZemkTransport>, std::string> make_https_client(boost::asio::io_context& io,
                                                                                 const ServiceConfig& config);

// Where a base URL points.
struct HttpsTarget {
  std::string host;  // without brackets for IPv6
  std::string port;
  bool ip_literal = false;
};
std::expected<HttpsTarget, std::string> parse_https_url(std::string_view url);

}  // namespace service_client
