/*
 * Routes both ways a process can die here, a base::fatal call and std::terminate, into one panic
 * hook. The hook writes the message and then a backtrace to the crash file and the log. It returns
 * to its caller; only the terminate path aborts by itself.
 */
#include <cstdlib>
#include <exception>
#include <string>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "logging/crash.hpp"
#include "logging/log.hpp"
#include "logging/log_sink.hpp"

namespace logging {
namespace {

// Per thread, so a crash on one thread does not silence another's.
thread_local bool t_in_hook = false;

// base::fatal hands over "PANIC at file:line:col: message".
void on_fatal(std::string_view line) noexcept {
  constexpr std::string_view kPrefix = "PANIC at ";
  std::string_view location = "unknown:0:0";
  std::string_view message = line;
  if (line.starts_with(kPrefix)) {
    std::string_view rest = line.substr(kPrefix.size());
    // "PANIC at a.cpp:3:7: bad" splits into "a.cpp:3:7" and "bad", because the colons inside the
    // location have no space after them. A line of another shape is passed on whole as the
    // message.
    auto sep = rest.find(": ");
    if (sep != std::string_view::npos) {
      location = rest.substr(0, sep);
      message = rest.substr(sep + 2);
    }
  }
  panic_hook(location, message);
}

std::string exception_message() {
  std::exception_ptr current = std::current_exception();
  if (!current) return "Unknown panic payload";
  try {
    // Rethrowing is how the stored exception's type is found out.
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s ? s : "Unknown panic payload";
  } catch (...) {
  }
  return "Unknown panic payload";
}

[[noreturn]] void on_terminate() noexcept {
  std::string message;
  try {
    message = exception_message();
  } catch (...) {
    message = "Unknown panic payload";
  }
  // An escaped exception carries no source location.
  panic_hook("unknown:0:0", message);
  std::abort();
}

}  // namespace

void install_crash_hook() noexcept {
  base::set_fatal_hook(&on_fatal);
  std::set_terminate(&on_terminate);
}

void panic_hook(std::string_view location, std::string_view message) noexcept {
  // A failure inside the hook itself must not come back in.
  if (t_in_hook) return;
  t_in_hook = true;
  // While this lives, the sink only tries its locks for a bounded time, so a lock held by another
  // thread cannot hang the crash.
  CrashModeScope crash_mode;
  try {
    // The message is stored before the trace is captured, so it survives if the capture fails.
    append_crash_file(base::format("PANIC at {}: {}", location, message));
    log_record(Level::info, "PANIC at {}: {}",
               {LogValue::of_text(std::string(location)), LogValue::of_text(std::string(message))});
    flush_log();
    std::string trace = capture_backtrace();
    append_crash_file("Backtrace:\n" + trace);
    log_record(Level::info, "Backtrace:\n{}", {LogValue::of_text(std::move(trace))});
  } catch (...) {
  }
  t_in_hook = false;
}

}  // namespace logging
