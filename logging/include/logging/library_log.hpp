#pragma once
// The logging facade for messages of third-party libraries, and the bridge that
// turns them into log records. Each library's adapter (a debug callback, an output
// function, an error queue) reports through library_log() under its target name.

#include <cstdint>
#include <string_view>

namespace logging {

class LogSink;

enum class LibraryLevel : std::uint8_t { error = 1, warn = 2, info = 3, debug = 4, trace = 5 };

// Target names the adapters report under.
namespace target {
inline constexpr std::string_view text_layout = "harfbuzz";
inline constexpr std::string_view http_client = "curl";
inline constexpr std::string_view http = "llhttp";
inline constexpr std::string_view http2 = "nghttp2";
inline constexpr std::string_view tls = "openssl";
inline constexpr std::string_view websocket = "wslay";
inline constexpr std::string_view websocket_async = "async_wslay";
inline constexpr std::string_view shader_translator = "glslang";
inline constexpr std::string_view gpu = "vulkan";
inline constexpr std::string_view java_bridge = "jni";
}  // namespace target

struct LibraryRecord {
  LibraryLevel level = LibraryLevel::info;
  std::string_view target;
  std::string_view message;  // already formatted
};

class LibraryLogger {
 public:
  virtual ~LibraryLogger() = default;
  virtual bool enabled(LibraryLevel level, std::string_view target) const = 0;
  virtual void log(const LibraryRecord& record) = 0;
  virtual void flush() = 0;
};

// Installs the process-wide logger (nullptr drops every record). The logger must
// outlive every later library_log() call.
void set_library_logger(LibraryLogger* logger) noexcept;
// Records above this level are never produced (default: trace, everything).
void set_library_max_level(LibraryLevel level) noexcept;
LibraryLevel library_max_level() noexcept;

// What adapters call. Cheap when the level or target is filtered out.
bool library_log_enabled(LibraryLevel level, std::string_view target) noexcept;
void library_log(LibraryLevel level, std::string_view target, std::string_view message) noexcept;

// Whether `target` begins with the name of one of the noisy libraries above.
bool is_noisy_target(std::string_view target) noexcept;

// The facade's sink: noisy targets pass at error and warn only; a passing record is
// logged as "{target}: {message}" at level 5 minus its facade level, with no values.
class LogBridge final : public LibraryLogger {
 public:
  LogBridge();  // the process-wide sink
  explicit LogBridge(LogSink& sink) : sink_(&sink) {}

  bool enabled(LibraryLevel level, std::string_view target) const override;
  void log(const LibraryRecord& record) override;
  void flush() override {}

 private:
  LogSink* sink_;
};

// Sets the maximum level to debug and installs a process-wide LogBridge unless a
// logger is installed already, which then stays; true when the bridge became the
// logger. Start-up calls it once.
bool install_log_bridge() noexcept;

}  // namespace logging
