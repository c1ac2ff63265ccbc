#pragma once
// The standard reason phrases of HTTP status codes, for the texts that name a
// status the caller did not expect.

#include <cstdint>
#include <string>
#include <string_view>

namespace service_client {

// "Service Unavailable" for 503; empty for a code without a standard phrase.
std::string_view http_reason_phrase(std::uint16_t status);
// "503 Service Unavailable", or "<unknown status code>" for a code without a phrase.
std::string http_status_text(std::uint16_t status);

}  // namespace service_client
