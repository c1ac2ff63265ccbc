// The log file read back: records walked, damaged ones skipped, messages rendered
// with their values. Each record found reads alone as the same one record.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/clock.hpp"
#include "harness.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "logging/log_sink.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const logging::ParsedLog log = logging::parse_log_records(base::ByteView(data, size));
  fuzz::check(log.consumed <= size, "the reader consumes no more than it is given");
  for (const logging::LogEntry& e : log.entries) {
    // The second parse sees raw alone. It must find one entry and consume raw to its last byte, so
    // a raw cut a byte too long or too short shows up here, and entries[0] is read only after that
    // count has held.
    const logging::ParsedLog alone = logging::parse_log_records(e.raw);
    fuzz::check(alone.entries.size() == 1 && alone.consumed == e.raw.size(), "a record found reads alone");
    fuzz::check(alone.entries[0].text == e.text && alone.entries[0].level == e.level &&
                    alone.entries[0].time == e.time,
                "a record reads alone as it read in the file");
  }
  return 0;
}

namespace fuzz {

// Records the log sink writes, in a folder of their own.
std::vector<Seed> seeds() {
  namespace fs = std::filesystem;
  const fs::path dir = scratch_dir() / "log-seeds";
  fs::create_directories(dir);
  base::ManualClock clock;
  {
    // The inner scope ends the sink's life, after its flush, before the file is opened for
    // reading.
    logging::LogSink sink(clock, [&]() -> std::expected<fs::path, std::string> { return dir; });
    using logging::LogValue;
    sink.record(logging::Level::info, "STORAGE: opened {} values in {}ms",
                std::vector<LogValue>{LogValue::of_unsigned(12), LogValue::of_float(3.5)});
    sink.record(logging::Level::warn, "CHAT: {} said {} \xE2\x80\x94 retrying",
                std::vector<LogValue>{LogValue::of_text("ada"), LogValue::of_signed(-4)});
    sink.record(logging::Level::error, "plain {{braces}} and {}", std::vector<LogValue>{LogValue::of_flag(true)});
    sink.flush();
  }
  std::ifstream in(dir / logging::kLogFileName, std::ios::binary);
  // The extra parentheses around the first iterator keep this a variable; without them C++ takes
  // the line for a function declaration.
  const base::Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove_all(dir);
  // Comes before the damaged copy is made, since an empty file has no byte at size / 3 to change.
  check(!file.empty(), "the log sink wrote its records");
  base::Bytes damaged = file;
  // Flips a single bit and keeps the length: in a file of 300 bytes, byte 100 changes.
  damaged[damaged.size() / 3] ^= 0x40;
  return {
      {"log", file},
      {"log-damaged", damaged},
      {"log-cut", base::Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() - 7))},
  };
}

}  // namespace fuzz
