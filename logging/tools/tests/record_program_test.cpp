// qorvat-log --record writes one record's own bytes, which qorvat-inspect reads
// as a document.

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "base/testing/child_process.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_sink.hpp"

namespace {

class LogRecordProgram : public base::testing::SandboxTest {
 protected:
  std::filesystem::path write_log() {
    const std::filesystem::path dir = root() / "logs";
    std::filesystem::create_directories(dir);
    base::ManualClock clock;
    {
      // The lambda holds dir by reference, so dir is declared outside the block and outlives the
      // sink.
      logging::LogSink sink(clock, [&]() -> std::expected<std::filesystem::path, std::string> { return dir; });
      sink.record(logging::Level::info, "STORAGE: opened {} values",
                  std::vector<logging::LogValue>{logging::LogValue::of_unsigned(12)});
      sink.record(logging::Level::warn, "CHAT: {} said hello",
                  std::vector<logging::LogValue>{logging::LogValue::of_text("ada")});
      // Both records have to be in the file before another process reads it.
      sink.flush();
    }
    return dir / logging::kLogFileName;
  }
};

TEST_F(LogRecordProgram, ARecordWrittenOutReadsAsADocument) {
  const char* reader = std::getenv("LOG_READER");
  const char* inspector = std::getenv("QORVAT_INSPECT");
  // getenv gives null for an unset variable, so the test stops here before either pointer is used
  // as a program path.
  ASSERT_TRUE(reader && inspector) << "LOG_READER and QORVAT_INSPECT name the programs";
  const std::filesystem::path log = write_log();
  const base::testing::ChildRun record = base::testing::run_child(reader, {"--record", "2", log.string()}, root());
  ASSERT_EQ(record.status, 0) << record.err;
  // The bytes C3 85 are the UTF-8 form of the Å that the report below also starts with.
  ASSERT_TRUE(record.out.starts_with("R\xC3\x85<"));
  const std::filesystem::path file = root() / "record.qxd";
  std::ofstream(file, std::ios::binary) << record.out;
  const base::testing::ChildRun report = base::testing::run_child(inspector, {"--colour=never", "-"}, root(), {file});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_TRUE(report.out.starts_with("RÅ\n< Quire Exchange Document\n")) << report.out;
  EXPECT_NE(report.out.find("ada"), std::string::npos) << report.out;
  // "opened" occurs only in the first record's message, so finding it would mean that more than
  // record 2 was written out.
  EXPECT_EQ(report.out.find("opened"), std::string::npos) << "the second record alone";

  // Zero parses as a number but records count from 1, so it is a usage error with status 2, given
  // before the log is opened. Three is well formed but one past the end, which shows only after
  // the log is parsed, hence status 1.
  EXPECT_EQ(base::testing::run_child(reader, {"--record", "0", log.string()}, root()).status, 2);
  const base::testing::ChildRun missing = base::testing::run_child(reader, {"--record", "3", log.string()}, root());
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "qorvat-log: no record 3 (the log holds 2)\n");
}

}  // namespace
