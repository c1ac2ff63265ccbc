#pragma once
// The reason phrases of HTTP status codes the relay reports, from the service client.

#include "service_client/http_reasons.hpp"

namespace qorvat::network::zemk {

using service_client::http_reason_phrase;
using service_client::http_status_text;

}  // namespace qorvat::network::zemk
