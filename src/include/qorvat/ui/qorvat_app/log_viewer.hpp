#pragma once
// The live log viewer of the Diagnostics page: a background load of the whole
// log file, then, twice a second, what was appended since, decoded on the UI
// thread. The view keeps the newest records only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "base/file_system.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/viewport.hpp"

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

// A piece of a decoded line in its own colour.
struct LogSpan {
  std::string text;
  std::uint32_t colour = 0;  // ARGB
  friend bool operator==(const LogSpan&, const LogSpan&) = default;
};
using LogLine = std::vector<LogSpan>;

// The record opened from the list: where it is in log_rows and its readable lines.
struct OpenedLogRecord {
  std::size_t index = 0;
  std::vector<LogLine> lines;
};

struct LogViewerFields {
  bool log_viewer_open = false;
  std::optional<base::Receiver<LoadedLog>> log_loader_channel;
  // Whether the view follows the newest records.
  bool log_follow = false;
  std::deque<logging::LogEntry> log_rows;  // oldest first
  // While set, the view shows this record's lines in place of the list.
  std::optional<OpenedLogRecord> log_records;
  std::uint64_t log_bytes_read = 0;        // of the file, decoded into log_rows
  std::int64_t log_next_poll = 0;             // Orven ticks
  // Where the appended bytes are read (the system's unless a test sets it).
  base::FileSystem* log_files = &base::posix_file_system();
  // A record's readable lines in their colours; empty until the program can
  // inspect a stored document, and then a press on a row opens nothing.
  std::function<std::vector<LogLine>(const logging::LogEntry&)> log_record_lines;
};

// Starts the background load of the whole log file on the thread "log-loader"
// and opens log_loader_channel for its answer.
void start_log_loader(QorvatApp& app);

// A press at (x, y) on the open viewer's list, with no record open: the row
// under it (by the rows' own geometry) is opened with its readable lines, the
// view stops following and scrolls to the top. Whether the press was taken.
bool open_log_record_at(QorvatApp& app, const vimra::host::Viewport& viewport, float x, float y);

// On the tick, while the viewer is shown, takes the loader's answer, or reads and
// decodes what the file gained since the last read; a shorter log reloads.
// Every file error ends the poll silently; the next one tries again.
void log_viewer_poll(QorvatApp& app, TickPass& pass);

}  // namespace qorvat::ui
