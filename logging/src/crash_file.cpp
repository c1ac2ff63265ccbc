/*
 * Carries a crash from the run that died to the next one's log. The dying process appends plain
 * text to a file in the log folder; a later run reads that file whole, removes it and logs its
 * non-blank lines under a fixed prefix. Both sides swallow every failure, since neither a crash
 * nor a start may fail over this.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "crash_lines.hpp"
#include "base/fd_io.hpp"
#include "log_file.hpp"
#include "logging/crash.hpp"
#include "logging/log.hpp"
#include "qxd/reader.hpp"
#include "utf8.hpp"

namespace logging {
namespace {

constexpr std::size_t kReportedLines = 48;

}  // namespace

namespace detail {

std::vector<std::string_view> crash_report_lines(std::string_view text) {
  std::vector<std::string_view> kept;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The kept views point into the caller's text, which must outlive them.
    if (!trim_unicode_space(line).empty()) kept.push_back(line);
  }
  return kept;
}

}  // namespace detail

void append_crash_file(std::string_view text) noexcept {
  try {
    auto dir = log_dir();
    if (!dir) return;
    // Appending lets one crash add its message and then its backtrace, and keeps earlier
    // unreported crashes.
    base::UniqueFd fd = detail::open_private_file(*dir / kCrashFileName, O_WRONLY | O_APPEND | O_CREAT);
    if (!fd) return;
    base::write_all(fd.get(), base::as_bytes(text));
    base::write_all(fd.get(), base::as_bytes("\n"));
  } catch (...) {
  }
}

void report_prior_crash() noexcept {
  try {
    auto dir = log_dir();
    if (!dir) return;
    auto path = *dir / kCrashFileName;
    std::string text;
    {
      base::UniqueFd fd = detail::open_private_file(path, O_RDONLY);
      if (!fd) return;
      auto bytes = detail::read_whole(fd.get());
      if (!bytes) return;
      text.assign(base::as_chars(*bytes));
    }
    // A file that is not UTF-8 stays for a later look and is not reported.
    if (!qxd::is_valid_utf8(text)) return;
    ::unlink(path.c_str());

    // The file is already unlinked, so the same crash is not logged again on the next start.
    std::vector<std::string_view> kept = detail::crash_report_lines(text);
    for (std::size_t i = 0; i < kept.size() && i < kReportedLines; ++i) {
      const LogValue line[] = {LogValue::of_text(std::string(kept[i]))};
      log_record(Level::info, "PRIOR RUN DIED: {}", line);
    }
    // With 50 kept lines, 48 are logged and this adds one line counting the other 2.
    if (kept.size() > kReportedLines) {
      const LogValue more[] = {LogValue::of_unsigned(kept.size() - kReportedLines)};
      log_record(Level::info, "PRIOR RUN DIED: \u2026 {} more line(s) not shown", more);
    }
  } catch (...) {
  }
}

}  // namespace logging
