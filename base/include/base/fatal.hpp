#pragma once
// The one way a broken invariant ends the process.

#include <source_location>
#include <string_view>

namespace base {

// Called with the formatted "PANIC at file:line:col: message" line before the
// process aborts. The crash hook installs itself here; without a hook the line
// goes to stderr.
using FatalHook = void (*)(std::string_view line) noexcept;

// Installs `hook` (nullptr restores the default) and returns the previous one.
FatalHook set_fatal_hook(FatalHook hook) noexcept;

[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current()) noexcept;

// Ends the process through fatal() when `condition` is false.
inline void ensure(bool condition, std::string_view message,
                   std::source_location where = std::source_location::current()) noexcept {
  if (!condition) fatal(message, where);
}

}  // namespace base
