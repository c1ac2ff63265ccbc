#pragma once
// The blocking clients behind the service seam: libcurl posting to the base URL
// and getting paths on its host.
// TLS peers and host names are always verified (against the configured
// authorities, else the system's store), only http and https are spoken,
// redirects are not followed, no proxy is taken from the environment, every
// socket is close-on-exec, and a reply body past the configured cap fails the
// request.

#include <expected>
#include <memory>
#include <string>

#include "service_client/service_config.hpp"
#include "service_client/transport.hpp"

namespace service_client {

// A client for one caller at a time; it keeps its connection between requests.
// An error text when libcurl cannot make one.
std::expected<std::unique_ptr<ZemkTransport>, std::string> make_curl_transport(const ServiceConfig& config);
// The same for `url`, with the shipped settings otherwise.
std::expected<std::unique_ptr<ZemkTransport>, std::string> make_curl_transport(std::string url);

// A client that any number of threads may use at once: each request takes an
// idle connection when one is open (no new handshake) or opens one.
std::unique_ptr<ZemkTransport> make_shared_curl_client(const ServiceConfig& config);

}  // namespace service_client
