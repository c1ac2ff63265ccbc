/*
 * Pops the calling thread's OpenSSL errors one by one, sends each to the library log when errors
 * are enabled there, and returns the number popped.
 */
#include "logging/openssl_log.hpp"

#include <openssl/err.h>

#include <string>

#include "base/format.hpp"
#include "logging/library_log.hpp"

namespace logging {

std::size_t log_openssl_errors(std::string_view operation) noexcept {
  std::size_t count = 0;
  try {
    for (;;) {
      const char* data = nullptr;
      int flags = 0;
      unsigned long code = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags);
      if (code == 0) break;
      ++count;
      // Tested after the pop, so the queue empties even when nothing is logged.
      if (!library_log_enabled(LibraryLevel::error, target::tls)) continue;
      char text[256];
      ERR_error_string_n(code, text, sizeof text);
      std::string message = base::format("{}: {}", operation, std::string_view(text));
      // The extra data is printable text only when ERR_TXT_STRING is set.
      if (data != nullptr && (flags & ERR_TXT_STRING) != 0 && *data != '\0') {
        message += base::format(" ({})", std::string_view(data));
      }
      library_log(LibraryLevel::error, target::tls, message);
    }
  } catch (...) {
  }
  return count;
}

}  // namespace logging
