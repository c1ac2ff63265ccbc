/*
 * Passes log messages from libraries to one installed logger, and provides a bridge that writes
 * them to the program's own log sink. A message must pass the global level limit first and then
 * the logger's own filter. Level, logger and limit are plain atomics, so any thread may log while
 * they are changed.
 */
#include "logging/library_log.hpp"

#include <array>
#include <atomic>
#include <span>
#include <string>

#include "base/format.hpp"
#include "logging/log_sink.hpp"

namespace logging {
namespace {

// Not owned: nothing here deletes a logger, so it must stay alive as long as a thread may be
// logging through it.
std::atomic<LibraryLogger*> g_logger{nullptr};
std::atomic<std::uint8_t> g_max_level{static_cast<std::uint8_t>(LibraryLevel::trace)};

constexpr std::array<std::string_view, 10> kNoisy = {
    target::text_layout, target::http_client, target::http,
    target::http2,       target::tls,         target::websocket,
    target::websocket_async, target::shader_translator, target::gpu,
    target::java_bridge,
};

}  // namespace

void set_library_logger(LibraryLogger* logger) noexcept { g_logger.store(logger); }

void set_library_max_level(LibraryLevel level) noexcept {
  g_max_level.store(static_cast<std::uint8_t>(level));
}

LibraryLevel library_max_level() noexcept { return static_cast<LibraryLevel>(g_max_level.load()); }

bool library_log_enabled(LibraryLevel level, std::string_view target) noexcept {
  if (static_cast<std::uint8_t>(level) > g_max_level.load()) return false;
  LibraryLogger* logger = g_logger.load();
  return logger != nullptr && logger->enabled(level, target);
}

void library_log(LibraryLevel level, std::string_view target, std::string_view message) noexcept {
  if (static_cast<std::uint8_t>(level) > g_max_level.load()) return;
  LibraryLogger* logger = g_logger.load();
  if (logger == nullptr) return;
  try {
    logger->log(LibraryRecord{level, target, message});
  } catch (...) {
  }
}

bool is_noisy_target(std::string_view target) noexcept {
  for (std::string_view name : kNoisy) {
    // A prefix match, so submodules of a listed target count as noisy too.
    if (target.starts_with(name)) return true;
  }
  return false;
}

LogBridge::LogBridge() : sink_(&log_sink()) {}

bool LogBridge::enabled(LibraryLevel level, std::string_view target) const {
  // A higher number is a more detailed level. Noisy targets get through only with levels 0 to 2,
  // others with any.
  return !is_noisy_target(target) || static_cast<std::uint8_t>(level) < 3;
}

void LogBridge::log(const LibraryRecord& record) {
  // library_log does not ask enabled() first, so the filter has to be applied here.
  if (!enabled(record.level, record.target)) return;
  // The two scales run in opposite directions: library level 1 becomes sink level 4, and 3 becomes
  // 2.
  auto level = static_cast<Level>(5 - static_cast<std::uint8_t>(record.level));
  sink_->record(level, base::format("{}: {}", record.target, record.message), {});
}

bool install_log_bridge() noexcept {
  static LogBridge* bridge = new LogBridge();
  set_library_max_level(LibraryLevel::debug);
  LibraryLogger* none = nullptr;
  // Succeeds only while no logger is set, so an existing one stays and a second call returns
  // false.
  return g_logger.compare_exchange_strong(none, bridge);
}

}  // namespace logging
