#pragma once
// The structured log every part of the program writes to: one call per record,
// a level, a message template with "{}" placeholders and a list of typed values.
// Records are buffered and reach the file "qorvat.log.qxd" in the log folder in
// batches; nothing here ever reports an error to its caller.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "logging/log_value.hpp"

namespace logging {

enum class Level : std::uint8_t { trace = 0, debug = 1, info = 2, warn = 3, error = 4 };

inline constexpr std::string_view kLogFileName = "qorvat.log.qxd";
inline constexpr std::string_view kCrashFileName = "qorvat.crash.txt";

void log_record(Level level, std::string_view message, std::span<const LogValue> values = {}) noexcept;
void log_record(Level level, std::string_view message, std::initializer_list<LogValue> values) noexcept;
void log_info(std::string_view message) noexcept;
// An info record with its values: info("sent {} bytes", {LogValue::of_unsigned(n)}).
inline void info(std::string_view message, std::initializer_list<LogValue> values = {}) noexcept {
  log_record(Level::info, message, values);
}

// Moves buffered records into the file (opening it first) and lets it trim itself.
// Every exit path of the program calls this before it ends.
void flush_log() noexcept;

// Records go straight to the file until the Orven time `until`; a later value than
// before flushes at once.
void set_log_hard_until(std::int64_t until) noexcept;

// The per-user log folder, created private to this user when missing.
std::expected<std::filesystem::path, std::string> log_dir();

// Deletes the log file and empties the buffer.
void clear_log() noexcept;

// Bytes buffered plus bytes in the file.
std::uint64_t log_size() noexcept;

}  // namespace logging
