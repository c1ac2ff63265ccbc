// qorvat-log: prints the log file as text, one record a line: its level and its
// message with the values filled in. Reads the file named on the command line,
// else the log file in the log folder. With --time each line starts with the
// record's UTC time of day to the microsecond ("06:41:07.123456"), so lines of
// two programs on one machine can be set side by side. With --record N it
// writes the N-th record's own bytes (one Qxd document; 1 is the first line it
// prints) to standard output instead, for qorvat-inspect: refused when standard
// output is a terminal.
//   qorvat-log [--time] [FILE]
//   qorvat-log --record N [FILE]

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qxd/orven_time.hpp"

namespace {

std::string_view level_name(const std::optional<std::uint8_t>& level) {
  if (!level) return "?    ";
  switch (*level) {
    case 0: return "TRACE";
    case 1: return "DEBUG";
    case 2: return "INFO ";
    case 3: return "WARN ";
    case 4: return "ERROR";
    default: return "?    ";
  }
}

// "HH:MM:SS.uuuuuu", or "--:--:--.------" for a record without a time.
std::string time_of_day(std::int64_t ticks) {
  if (ticks == 0) return "--:--:--.------";
  const auto when = qxd::OrvenTime::e6(ticks).to_datetime_opt();
  if (!when) return "--:--:--.------";
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%06u", unsigned{when->hour}, unsigned{when->minute},
                unsigned{when->second}, static_cast<unsigned>(when->nanosecond / 1000));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path path;
  bool times = false;
  std::size_t record = 0;  // 1-based; 0 prints the lines
  int arg = 1;
  if (arg < argc && std::string_view(argv[arg]) == "--time") {
    times = true;
    ++arg;
  } else if (arg < argc && std::string_view(argv[arg]) == "--record") {
    const std::string_view n = arg + 1 < argc ? std::string_view(argv[arg + 1]) : std::string_view();
    const auto parsed = std::from_chars(n.data(), n.data() + n.size(), record);
    if (n.empty() || parsed.ec != std::errc() || parsed.ptr != n.data() + n.size() || record == 0) {
      std::fprintf(stderr, "usage: qorvat-log [--time] [FILE] | qorvat-log --record N [FILE] (N from 1)\n");
      return 2;
    }
    if (::isatty(STDOUT_FILENO) == 1) {
      std::fprintf(stderr, "qorvat-log: a record is binary; send it to a file or to qorvat-inspect -\n");
      return 2;
    }
    arg += 2;
  }
  if (arg < argc) {
    path = argv[arg];
  } else {
    auto dir = logging::log_dir();
    if (!dir) {
      std::fprintf(stderr, "qorvat-log: %s\n", dir.error().c_str());
      return 1;
    }
    path = *dir / std::string(logging::kLogFileName);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "qorvat-log: cannot read %s\n", path.c_str());
    return 1;
  }
  const base::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto parsed = logging::parse_log_records(bytes);
  if (record != 0) {
    if (record > parsed.entries.size()) {
      std::fprintf(stderr, "qorvat-log: no record %zu (the log holds %zu)\n", record, parsed.entries.size());
      return 1;
    }
    const base::Bytes& raw = parsed.entries[record - 1].raw;
    std::fwrite(raw.data(), 1, raw.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  for (const auto& entry : parsed.entries) {
    const auto level = level_name(entry.level);
    if (times) std::printf("%s ", time_of_day(entry.time).c_str());
    std::printf("%.*s %s\n", static_cast<int>(level.size()), level.data(), entry.text.c_str());
  }
  if (parsed.consumed < bytes.size()) {
    std::fprintf(stderr, "qorvat-log: %zu bytes at the end are not a whole record\n", bytes.size() - parsed.consumed);
  }
  return 0;
}
