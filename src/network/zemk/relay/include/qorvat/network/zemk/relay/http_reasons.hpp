#pragma once
// The standard reason phrases of HTTP status codes, as the relay reports a
// status it did not expect.

#include <cstdint>
#include <string>
#include <string_view>

namespace qorvat::network::zemk {

// "Service Unavailable" for 503; empty for a code without a standard phrase.
std::string_view http_reason_phrase(std::uint16_t status);
// "503 Service Unavailable", or "<unknown status code>" for a code without a phrase.
std::string http_status_text(std::uint16_t status);

}  // namespace qorvat::network::zemk
