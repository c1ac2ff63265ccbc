#pragma once
// The relay pipe over a secure WebSocket (Beast over Asio SSL) to the service's
// host: the certificate is checked against the configured authorities and the
// host name, and every connection logs in with a fresh proof signed by the
// device's key ("/pipe?dev=KEY&ts=STAMP&sig=SIGNATURE"). The service's notice
// socket is opened the same way. Connecting, the TLS and
// the WebSocket handshakes share one 10 s deadline; a message past 64 MiB is a
// read error.

#include <cstddef>
#include <expected>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>

#include "base/clock.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/zemk/relay/pipe_connection.hpp"
#include "service_client/service_config.hpp"

namespace qorvat::network::zemk {

// Runs on `io`, which must outlive it and its connections. Errors: the base URL
// does not read, or the authorities do not load.
std::expected<std::shared_ptr<PipeConnector>, std::string> make_wss_pipe_connector(
    boost::asio::io_context& io, const service_client::ServiceConfig& config, primitives::Ed25519KeyPair device,
    base::Clock& clock = base::system_clock());

// A notice is a few hundred bytes; a longer message is a read error.
inline constexpr std::size_t kMaxNoticeBytes = std::size_t{64} << 10;

// The service's notice socket, "/ws" on the same host without a login, its
// messages bounded by kMaxNoticeBytes. Errors as above.
std::expected<std::shared_ptr<PipeConnector>, std::string> make_wss_notice_connector(
    boost::asio::io_context& io, const service_client::ServiceConfig& config);

}  // namespace qorvat::network::zemk
