#pragma once
// The crash hook and the crash file "qorvat.crash.txt" beside the log. Every fatal
// failure appends "PANIC at {location}: {message}" and "Backtrace:\n{frames}" to the
// file and logs both; the next start reports the file's lines and deletes it.

#include <string>
#include <string_view>

namespace logging {

// Routes base::fatal() and std::terminate() through panic_hook(). Once per process,
// at start-up.
void install_crash_hook() noexcept;

// Records one failure: location "file:line:col" and message. Never fails and never
// blocks for long, even when the failure came from inside the logger.
void panic_hook(std::string_view location, std::string_view message) noexcept;

// Appends `text` and a line end to the crash file; every failure is swallowed.
void append_crash_file(std::string_view text) noexcept;

// Logs each non-blank line of a crash file left by an earlier run as
// "PRIOR RUN DIED: {}" (at most 48, then a count of the rest) and deletes it.
void report_prior_crash() noexcept;

// The calling thread's stack, one frame per line, each indented.
std::string capture_backtrace();

}  // namespace logging
