/*
 * Turns text with ANSI colour escapes into lines of coloured spans. A log record is inspected into
 * a report, the report is split at line feeds, and each line is scanned for escapes whose
 * parameters choose the colour of the text behind them. Colour is local to a line: each one starts
 * muted, whatever the line before ended with.
 */
#include "qorvat/ui/qorvat_app/input/ansi_text.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "qorvat/ui/theme/theme.hpp"
#include "qxd/inspect/inspect.hpp"

namespace qorvat::ui {
namespace {

constexpr char kEsc = '\x1b';

// Accepts digits with one optional leading plus: "+37" gives 37, while "", "+" and "3a" give
// nothing. The limit is tested after each digit, so the 64-bit value can't overflow; "4294967296"
// is refused.
std::optional<std::uint32_t> parse_code(std::string_view item) noexcept {
  if (!item.empty() && item.front() == '+') item.remove_prefix(1);
  if (item.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : item) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace

// Skips items that don't parse, so "1;;37" yields 1 and then 37. done_ is set when the last item
// is taken, before it is parsed, which ends the loop even if that item is unusable.
std::optional<std::uint32_t> SgrCodes::next() noexcept {
  while (!done_) {
    const std::size_t cut = rest_.find(';');
    const std::string_view item = rest_.substr(0, cut);
    if (cut == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(cut + 1);
    }
    if (const std::optional<std::uint32_t> code = parse_code(item)) return code;
  }
  return std::nullopt;
}

// Codes beyond the fifth are counted but not stored, so a longer list can't pass for the five-code
// form. "1;97" gives ink, and "0" or an empty list gives muted.
std::uint32_t sgr_colour(std::string_view params) noexcept {
  std::uint32_t codes[5] = {};
  std::size_t count = 0;
  bool ink = false;
  SgrCodes it = sgr_codes(params);
  while (const std::optional<std::uint32_t> code = it.next()) {
    if (count < 5) codes[count] = *code;
    ++count;
    ink = ink || *code == 37 || *code == 97;
  }
  if (count == 1 && codes[0] == 0) return theme::kMuted;
  if (count == 5 && codes[0] == 38 && codes[1] == 2) {
    // The colour is inverted, then made opaque: 38;2;255;0;0 packs to 0xff0000 and comes out as
    // 0xff00ffff.
    const std::uint64_t rgb = (std::uint64_t{codes[2]} << 16) | (std::uint64_t{codes[3]} << 8) | codes[4];
    return 0xff000000u | static_cast<std::uint32_t>(~rgb);
  }
  return ink ? theme::kInk : theme::kMuted;
}

LogLine ansi_line_spans(std::string_view line) {
  LogLine spans;
  spans.reserve(static_cast<std::size_t>(std::ranges::count(line, kEsc)) + 1);
  std::uint32_t colour = theme::kMuted;
  // Text before a dropped escape waits here for the rest of its run.
  std::string joined;
  // Ends the current run in the current colour, so it must be called before colour changes. An
  // empty run adds no span.
  const auto close = [&](std::string_view tail) {
    if (joined.empty()) {
      if (!tail.empty()) spans.push_back(LogSpan{std::string(tail), colour});
      return;
    }
    joined.append(tail);
    spans.push_back(LogSpan{std::move(joined), colour});
    joined = std::string();
  };
  const char* const data = line.data();
  std::size_t at = 0;
  while (at < line.size()) {
    const auto* hit = static_cast<const char*>(std::memchr(data + at, kEsc, line.size() - at));
    if (hit == nullptr) break;
    const auto esc = static_cast<std::size_t>(hit - data);
    const std::string_view before = line.substr(at, esc - at);
    if (esc + 1 >= line.size() || line[esc + 1] != '[') {
      joined.append(before);
      // This can land one past the end when the escape is the last character; the check at the
      // final close keeps substr from throwing.
      at = esc + 2;  // the escape and the character after it go
      continue;
    }
    close(before);
    const std::size_t params = esc + 2;
    // Without a closing 'm' the rest of the line counts as parameters and is not shown.
    const auto* m = static_cast<const char*>(std::memchr(data + params, 'm', line.size() - params));
    const std::size_t end = m == nullptr ? line.size() : static_cast<std::size_t>(m - data);
    colour = sgr_colour(line.substr(params, end - params));
    at = m == nullptr ? line.size() : end + 1;
  }
  close(at < line.size() ? line.substr(at) : std::string_view());
  return spans;
}

// Yields one line more than there are line feeds: "" gives one empty line and "a\n" gives two, the
// second empty.
std::vector<LogLine> ansi_text_lines(std::string_view text) {
  std::vector<LogLine> lines;
  std::size_t at = 0;
  while (true) {
    const std::size_t cut = text.find('\n', at);
    lines.push_back(ansi_line_spans(text.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at)));
    if (cut == std::string_view::npos) break;
    at = cut + 1;
  }
  return lines;
}

// An inspection failure isn't passed on to the caller; its message becomes the lines to show.
std::vector<LogLine> inspected_record_lines(const logging::LogEntry& entry) {
  std::expected<std::string, std::string> text = qxd::inspect_document(entry.raw);
  if (!text) return ansi_text_lines("inspect failed: " + text.error());
  // Every line of the report ends with a line feed: the last one opens no line of its own.
  std::string_view report = *text;
  if (report.ends_with('\n')) report.remove_suffix(1);
  return ansi_text_lines(report);
}

}  // namespace qorvat::ui
