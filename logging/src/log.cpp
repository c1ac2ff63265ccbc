/*
 * Forwards the free logging functions to the one process-wide sink, which is never destroyed, so
 * logging from static destructors still works.
 */
#include "logging/log.hpp"

#include "logging/log_sink.hpp"

namespace logging {

void log_record(Level level, std::string_view message, std::span<const LogValue> values) noexcept {
  log_sink().record(level, message, values);
}

void log_record(Level level, std::string_view message,
                std::initializer_list<LogValue> values) noexcept {
  log_sink().record(level, message, std::span<const LogValue>(values.begin(), values.size()));
}

void log_info(std::string_view message) noexcept { log_record(Level::info, message); }

void flush_log() noexcept { log_sink().flush(); }

// While this moment lies ahead, records bypass the buffer and go straight to the file; moving it
// later also flushes what is buffered.
void set_log_hard_until(std::int64_t until) noexcept { log_sink().set_hard_until(until); }

void clear_log() noexcept { log_sink().clear(); }

std::uint64_t log_size() noexcept { return log_sink().size(); }

}  // namespace logging
