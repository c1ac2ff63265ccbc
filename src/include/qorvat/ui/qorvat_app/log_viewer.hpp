#pragma once
// The live log viewer of the Diagnostics page: a background load of the whole
// log file, then, twice a second, what was appended since, decoded on the UI
// thread. The view keeps the newest records only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "base/channel.hpp"
#include "base/file_system.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/ui/qorvat_app/tick_frame.hpp"

namespace qorvat::ui {

class QorvatApp;

inline constexpr std::size_t kLogViewerCap = 32'768;
// Half a second in Orven ticks.
inline constexpr std::int64_t kLogPollTicks = 710'203'913;
inline constexpr std::uint8_t kDiagnosticsPage = 7;

// The loader's one answer: the file's records and the bytes they took.
struct LoadedLog {
  std::vector<logging::LogEntry> records;
  std::uint64_t consumed = 0;
};

struct LogViewerFields {
  bool log_viewer_open = false;
  std::optional<base::Receiver<LoadedLog>> log_loader_channel;
  // Whether the view follows the newest records.
  bool log_follow = false;
  std::deque<logging::LogEntry> log_rows;  // oldest first
  std::uint64_t log_bytes_read = 0;        // of the file, decoded into log_rows
  std::int64_t log_next_poll = 0;             // Orven ticks
  // Where the appended bytes are read (the system's unless a test sets it).
  base::FileSystem* log_files = &base::posix_file_system();
};

// Starts the background load of the whole log file on the thread "log-loader"
// and opens log_loader_channel for its answer.
void start_log_loader(QorvatApp& app);

// Step 23: while the viewer is shown, takes the loader's answer, or reads and
// decodes what the file gained since the last read; a shorter log reloads.
// Every file error ends the poll silently; the next one tries again.
void log_viewer_poll(QorvatApp& app, TickPass& pass);

}  // namespace qorvat::ui
