/*
 * Keeps the diagnostics log view in step with the log file. A worker reads and parses the whole
 * file and answers through `log_loader_channel`; while that channel exists, each poll only looks
 * for the answer. After that, `log_bytes_read` marks how far the file has been parsed, and polls
 * read just the bytes past it and append the new records. A file that has become shorter than this
 * mark is loaded again from the start. A click on a row opens that record in place of the list.
 */
#include "qorvat/ui/qorvat_app/log_viewer.hpp"

#include <memory>
#include <string>

#include "logging/log.hpp"
#include "qorvat/ui/qorvat_app/driver/workers.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/diagnostics_page.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

// Drops from the front, so the oldest records go first: with the cap plus 5 records, the first 5
// are erased.
void keep_newest(std::deque<logging::LogEntry>& records) {
  if (records.size() > kLogViewerCap) records.erase(records.begin(), records.end() - kLogViewerCap);
}

bool viewer_shown(const QorvatApp& app) {
  return app.log_viewer_open && app.screen.is(ScreenTag::settings) && app.screen.value == kDiagnosticsPage;
}

void take_loaded(QorvatApp& app, TickPass& pass) {
  auto got = app.log_loader_channel->try_recv();
  // An empty channel means the worker is still busy, so the channel stays for the next poll. Every
  // other outcome ends the load, and dropping the channel lets the polls read the file again.
  if (!got && got.error() == base::RecvError::empty) return;
  app.log_loader_channel.reset();
  // A loader that died without answering leaves the view as it was; the polls
  // go on from what was read.
  if (!got) return;
  std::vector<logging::LogEntry>& records = got->records;
  // The cap is applied before the move, so surplus old records never enter `log_rows`.
  const std::size_t skip = records.size() > kLogViewerCap ? records.size() - kLogViewerCap : 0;
  app.log_rows.assign(std::make_move_iterator(records.begin() + static_cast<std::ptrdiff_t>(skip)),
                         std::make_move_iterator(records.end()));
  // Set together with the rows: the next poll reads on from here, and a mark that did not match
  // the rows would repeat or lose records.
  app.log_bytes_read = got->consumed;
  app.needs_redraw = true;
  ask_redraw(app, pass, redraw_code::kLogLoaded);
}

// The log file's bytes from `offset` to its end; none on any file error or when
// the file holds nothing past `offset`.
std::optional<base::Bytes> read_tail(base::FileSystem& files, std::uint64_t offset) {
  auto dir = logging::log_dir();
  if (!dir) return std::nullopt;
  auto folder = files.open_folder(*dir);
  if (!folder) return std::nullopt;
  auto file = files.open_read(folder->get(), std::string(logging::kLogFileName), base::Access::any);
  if (!file) return std::nullopt;
  auto length = files.length(file->get());
  // This also keeps the subtraction below from wrapping, as both values are unsigned.
  if (!length || *length <= offset) return std::nullopt;
  if (!files.seek(file->get(), offset)) return std::nullopt;
  base::Bytes bytes(static_cast<std::size_t>(*length - offset));
  auto read = files.read(file->get(), bytes);
  if (!read) return std::nullopt;
  // A read may return fewer bytes than were asked for; the unread end of the buffer must not reach
  // the parser.
  bytes.resize(*read);
  (void)files.close(std::move(*file));
  return bytes;
}

}  // namespace

// An unreadable file still gets an answer, with no records and a count of 0. The view is then
// emptied and the next polls start at offset 0.
void start_log_loader(QorvatApp& app) {
  start_worker(app.thread_starter, app.log_loader_channel, "log-loader", [](base::Sender<LoadedLog> answer) {
    LoadedLog loaded;
    if (auto bytes = logging::read_log_file()) {
      logging::ParsedLog parsed = logging::parse_log_records(*bytes);
      loaded.records = std::move(parsed.entries);
      loaded.consumed = parsed.consumed;
    }
    (void)answer.send(std::move(loaded));
  });
}

// Returns true only when the click opened a record. With a record already open, or no
// `log_record_lines` callback set, the click is left to others.
bool open_log_record_at(QorvatApp& app, const vimra::host::Viewport& viewport, float x, float y) {
  if (!viewer_shown(app) || app.log_records || !app.log_record_lines) return false;
  const SettingsLayout layout = settings_layout(static_cast<float>(viewport.width),
                                                static_cast<float>(viewport.height), viewport.zoom);
  const std::optional<std::size_t> row =
      log_row_at(log_view_geometry(layout), x, y, app.settings_scroll_b, app.log_rows.size());
  if (!row) return false;
  std::vector<LogLine> lines = app.log_record_lines(app.log_rows[*row]);
  logging::log_record(logging::Level::info, "LOGVIEW: inspecting record {} ({} line(s))",
                      {logging::LogValue::of_unsigned(*row), logging::LogValue::of_unsigned(lines.size())});
  app.log_records = OpenedLogRecord{*row, std::move(lines)};
  // Following stops and the scroll returns to 0 because the scroll value so far belonged to the
  // list, not to the record now shown.
  app.log_follow = false;
  app.settings_scroll_b = 0;
  app.needs_redraw = true;
  return true;
}

void log_viewer_poll(QorvatApp& app, TickPass& pass) {
  if (!viewer_shown(app)) return;
  if (app.log_loader_channel) {
    take_loaded(app, pass);
    return;
  }
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  if (now < app.log_next_poll) return;
  // Set before the size is compared, so a poll that finds nothing new also waits the full
  // interval.
  app.log_next_poll = now + kLogPollTicks;
  const std::uint64_t size = logging::log_size();
  // The offset no longer lies within the file, so a tail read makes no sense. The old rows stay
  // until the loader answers.
  if (size < app.log_bytes_read) {
    start_log_loader(app);
    app.needs_redraw = true;
    ask_redraw(app, pass, redraw_code::kLogCut);
    return;
  }
  if (size == app.log_bytes_read) return;
  const auto tail = read_tail(*app.log_files, app.log_bytes_read);
  if (!tail) return;
  logging::ParsedLog parsed = logging::parse_log_records(*tail);
  if (parsed.consumed == 0) return;
  // Moves by what the parser took, not by what was read. With 1000 bytes done and a file of 1300,
  // a parser that takes 250 leaves the mark at 1250, and the last 50 bytes are read again with
  // whatever follows them.
  app.log_bytes_read += parsed.consumed;
  for (logging::LogEntry& entry : parsed.entries) app.log_rows.push_back(std::move(entry));
  keep_newest(app.log_rows);
  app.needs_redraw = true;
  ask_redraw(app, pass, redraw_code::kLogAppended);
}

}  // namespace qorvat::ui
