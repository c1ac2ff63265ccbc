// qorvat-log: prints the log file as text, one record a line: its level and its
// message with the values filled in. Reads the file named on the command line,
// else the log file in the log folder. With --time each line starts with the
// record's UTC time of day to the microsecond ("06:41:07.123456"), so lines of
// two programs on one machine can be set side by side.
//   qorvat-log [--time] [FILE]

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
  int arg = 1;
  if (arg < argc && std::string_view(argv[arg]) == "--time") {
    times = true;
    ++arg;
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
