/*
 * Writes through the process-wide log functions and checks what comes back, from the rendered text
 * down to single fields and bytes. A record goes into the sink's buffer, read_log_file() flushes
 * and reads the file, and parse_log_records splits it into entries; where types or layout matter,
 * the raw bytes of an entry are scanned again. Since the log is shared by the whole process, the
 * fixture clears it and ends hard mode before and after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "base/format.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "logging/log_sink.hpp"
#include "logging/orven_clock.hpp"
#include "qxd/builder.hpp"
#include "qxd/section.hpp"
#include "record_codec.hpp"

namespace logging {
namespace {

namespace fs = std::filesystem;

using base::testing::read_file;

// The process-wide log, cleared around each test.
class Records : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    clear_log();
    set_log_hard_until(0);
  }
  // The reverse of SetUp: the log is cleared while the sandbox still stands, and hard mode ends so
  // that it can't reach the next test.
  void TearDown() override {
    set_log_hard_until(0);
    clear_log();
    SandboxTest::TearDown();
  }
  // Gives no entries when there is no log to read. The consumed check makes a torn or incomplete
  // record at the end fail the test instead of going unnoticed.
  static std::vector<LogEntry> logged() {
    auto bytes = read_log_file();
    if (!bytes) return {};
    auto parsed = parse_log_records(*bytes);
    EXPECT_EQ(parsed.consumed, bytes->size());
    return std::move(parsed.entries);
  }
};

// Records of different threads may interleave freely; only the order within each thread is
// checked, along with the total count.
TEST_F(Records, FourThreadsReadBackCompleteAndInOrder) {
  constexpr int kThreads = 4;
  constexpr int kEach = 10'000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        // i + 0.25 is exact in a double, so the value read back can be compared without a
        // tolerance.
        const LogValue values[] = {LogValue::of_unsigned(static_cast<std::uint64_t>(t)),
                                   LogValue::of_signed(-i), LogValue::of_float(i + 0.25),
                                   LogValue::of_text(base::format("t{}", i))};
        log_record(static_cast<Level>(i % 5), "worker {} record {} {} {}", values);
      }
    });
  }
  for (auto& th : threads) th.join();

  auto entries = logged();
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(kThreads * kEach));
  // The index expected next from each thread; a lost, doubled or reordered record breaks the
  // match.
  std::vector<int> next(kThreads, 0);
  for (const auto& e : entries) {
    unsigned t = 0;
    int i = 0;
    double f = 0;
    char tail[32] = {};
    // The literal t is eaten by the format, so tail holds digits only, at most 31 and the closing
    // null.
    ASSERT_EQ(std::sscanf(e.text.c_str(), "worker %u record %d %lf t%31s", &t, &i, &f, tail), 4) << e.text;
    ASSERT_LT(t, static_cast<unsigned>(kThreads));
    // Undoes the sign used when writing: record 7 is logged as -7 and becomes 7 again.
    i = -i;
    ASSERT_EQ(i, next[t]) << "thread " << t;
    EXPECT_EQ(f, i + 0.25);
    EXPECT_EQ(std::string(tail), std::to_string(i));
    EXPECT_EQ(e.level, static_cast<std::uint8_t>(i % 5));
    EXPECT_NE(e.time, 0);
    ++next[t];
  }
}

TEST_F(Records, ValuesComeBackTyped) {
  const std::array<std::uint8_t, 16> v6 = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
  struct Case {
    LogValue written;
    LogValue read;
  } cases[] = {
      {LogValue::of_unsigned(0), LogValue::of_unsigned(0)},
      {LogValue::of_unsigned(UINT64_MAX), LogValue::of_unsigned(UINT64_MAX)},
      {LogValue::of_signed(INT64_MIN), LogValue::of_signed(INT64_MIN)},
      {LogValue::of_signed(-1), LogValue::of_signed(-1)},
      {LogValue::of_float(-0.0), LogValue::of_float(-0.0)},
      {LogValue::of_float(1e300), LogValue::of_float(1e300)},
      {LogValue::of_flag(true), LogValue::of_unsigned(1)},  // a flag is written as u 1 / 0
      {LogValue::of_flag(false), LogValue::of_unsigned(0)},
      {LogValue::of_text("ünïcode ✓ {}"), LogValue::of_text("ünïcode ✓ {}")},
      {LogValue::of_addr(SocketAddr::v4({10, 0, 0, 1}, 4383)), LogValue::of_addr(SocketAddr::v4({10, 0, 0, 1}, 4383))},
      {LogValue::of_addr(SocketAddr::v6(v6, 65535)), LogValue::of_addr(SocketAddr::v6(v6, 65535))},
      {LogValue::of_version(9), LogValue::of_version(9)},
  };
  for (const auto& c : cases) log_record(Level::debug, "v {}", {c.written});
  auto entries = logged();
  // Must stop the test on a mismatch, since the loop uses the entry's index to pick its case.
  ASSERT_EQ(entries.size(), std::size(cases));
  for (std::size_t k = 0; k < entries.size(); ++k) {
    // The entry's text has lost the value's type, so the type is checked on the record's own
    // bytes.
    auto rec = detail::scan_record(entries[k].raw, 0);
    ASSERT_TRUE(rec);
    // The fields are lvl, msg and one val, which puts the value at index 2.
    ASSERT_EQ(rec->section.fields.size(), 3u);
    EXPECT_EQ(rec->section.fields[2].name, "val");
    LogValue back = log_value_from_qxd(rec->section.fields[2].values.at(0));
    EXPECT_EQ(back, cases[k].read) << k;
    EXPECT_EQ(entries[k].text, "v " + cases[k].read.display());
  }
}

TEST_F(Records, FieldsAndTheAddressLayout) {
  log_info("plain {}");
  log_record(Level::warn, "three", {LogValue::of_unsigned(1), LogValue::of_addr(SocketAddr::v4({10, 0, 0, 1}, 4383)),
                                    LogValue::of_text("c")});
  auto entries = logged();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "plain {}");  // no values: the template as written
  EXPECT_EQ(entries[0].level, 2);
  auto first = detail::scan_record(entries[0].raw, 0);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->section.fields.size(), 2u);
  EXPECT_EQ(first->section.fields[0].name, "lvl");
  EXPECT_EQ(first->section.fields[1].name, "msg");

  auto second = detail::scan_record(entries[1].raw, 0);
  ASSERT_TRUE(second);
  // Each value gets a val field of its own, so three values make five fields, even though this
  // template has no placeholder.
  ASSERT_EQ(second->section.fields.size(), 5u);
  for (std::size_t k = 2; k < 5; ++k) EXPECT_EQ(second->section.fields[k].name, "val");
  // The four address bytes in order, then the port with its low byte first: 4383 is 0x111F, stored
  // as 1F 11.
  const base::Bytes addr = {0x0A, 0x00, 0x00, 0x01, 0x1F, 0x11};
  EXPECT_NE(std::search(entries[1].raw.begin(), entries[1].raw.end(), addr.begin(), addr.end()),
            entries[1].raw.end());
}

TEST_F(Records, HardModePutsTheRecordOnDiskBeforeReturning) {
  log_info("buffered first");
  // Moving this time later flushes what is already buffered, so the first record reaches the file
  // as well, ahead of the hard one.
  set_log_hard_until(log_sink().now() + kTicks48h);
  log_record(Level::error, "hard {}", {LogValue::of_unsigned(1)});
  // Read the file itself: read_log_file() would flush.
  auto bytes = read_file(log_dir().value() / kLogFileName);
  auto parsed = parse_log_records(bytes);
  ASSERT_EQ(parsed.entries.size(), 2u);
  EXPECT_EQ(parsed.entries[1].text, "hard 1");
  EXPECT_EQ(parsed.entries[1].level, 4);
}

TEST_F(Records, ClearLeavesNothingUntilTheNextRecord) {
  log_info("a");
  // Puts the record in the file, so that the clear has more than the buffer to empty.
  flush_log();
  EXPECT_GT(log_size(), 0u);
  clear_log();
  EXPECT_EQ(log_size(), 0u);
  EXPECT_FALSE(read_log_file());
  log_info("b");
  // No flush is needed before this check, because the size counts buffered bytes as well as the
  // file.
  EXPECT_GT(log_size(), 0u);
  auto entries = logged();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text, "b");
}

}  // namespace
}  // namespace logging
