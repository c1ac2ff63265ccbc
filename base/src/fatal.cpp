/*
 * Reports a fatal error with its source position and aborts the process. The line goes to the
 * installed hook, or to standard error without one.
 */
#include "base/fatal.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace base {
namespace {

void write_stderr(std::string_view line) noexcept {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

std::atomic<FatalHook> g_hook{nullptr};

}  // namespace

// Returns the hook it replaces, so a caller can put it back later.
FatalHook set_fatal_hook(FatalHook hook) noexcept { return g_hook.exchange(hook); }

void fatal(std::string_view message, std::source_location where) noexcept {
  std::string line;
  // Building the text allocates; an exception leaving this noexcept function would terminate
  // before any line was written.
  try {
    line = "PANIC at " + std::string(where.file_name()) + ":" + std::to_string(where.line()) +
           ":" + std::to_string(where.column()) + ": " + std::string(message);
  } catch (...) {
    line = "PANIC (out of memory while formatting)";
  }
  // An installed hook takes the place of the standard error output.
  if (FatalHook hook = g_hook.load()) {
    hook(line);
  } else {
    write_stderr(line);
  }
  std::abort();
}

}  // namespace base
