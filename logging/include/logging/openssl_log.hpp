#pragma once
// Reports OpenSSL's error queue through the library log (target "openssl").

#include <cstddef>
#include <string_view>

namespace logging {

// Call where an OpenSSL operation failed: drains the calling thread's error queue,
// one error record per entry, as "{operation}: {error text}". Returns how many
// entries were drained.
std::size_t log_openssl_errors(std::string_view operation) noexcept;

}  // namespace logging
