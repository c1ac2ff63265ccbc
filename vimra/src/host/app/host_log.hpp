#pragma once
// The host's log lines: through the library log facade under its own target.

#include <string>
#include <string_view>

#include "base/format.hpp"
#include "logging/library_log.hpp"
#include "vimra/window_shell.hpp"

namespace vimra::host {

inline constexpr std::string_view kLogTarget = "vimra::host::app";

inline void host_log_info(const std::string& message) {
  logging::library_log(logging::LibraryLevel::info, kLogTarget, message);
}
inline void host_log_warn(const std::string& message) {
  logging::library_log(logging::LibraryLevel::warn, kLogTarget, message);
}

}  // namespace vimra::host

namespace vimra {

// "(x,y) wxh", for the host's log lines.
inline void to_text(std::string& out, const DesktopRect& r) {
  out.append(base::format("({},{}) {}x{}", r.x, r.y, r.width, r.height));
}

}  // namespace vimra
