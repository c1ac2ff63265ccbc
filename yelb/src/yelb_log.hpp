#pragma once
// The storage service's lines in the library log.

#include <string>
#include <string_view>

#include "logging/library_log.hpp"

namespace yelb {

inline constexpr std::string_view kLogTarget = "yelb";

inline void yelb_log(logging::LibraryLevel level, const std::string& text) {
  if (logging::library_log_enabled(level, kLogTarget)) logging::library_log(level, kLogTarget, text);
}

}  // namespace yelb
