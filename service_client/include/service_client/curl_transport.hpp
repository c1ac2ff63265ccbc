#pragma once
// The real transport behind the service seam: libcurl posting to one URL.
// TLS peers and host names are always verified, only http and https are
// spoken, redirects are not followed, and every socket is close-on-exec.

#include <expected>
#include <memory>
#include <string>

#include "service_client/transport.hpp"

namespace service_client {

// An error text when libcurl cannot make a client.
std::expected<std::unique_ptr<ZemkTransport>, std::string> make_curl_transport(std::string url);

}  // namespace service_client
