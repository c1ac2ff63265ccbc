#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "base/clock.hpp"
#include "base/testing/sandbox.hpp"
#include "log_trim.hpp"
#include "logging/log_reader.hpp"
#include "logging/log_sink.hpp"
#include "logging/orven_clock.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "record_codec.hpp"

namespace logging {
namespace {

namespace fs = std::filesystem;

base::Bytes record_at(std::int64_t time, std::string_view msg = "filler record for the trim") {
  return detail::encode_log_record(Level::info, msg, {}, time);
}

// Repeats `record` until `bytes` more are appended.
void repeat_into(base::Bytes& out, const base::Bytes& record, std::size_t bytes) {
  std::size_t end = out.size() + bytes;
  while (out.size() < end) out.insert(out.end(), record.begin(), record.end());
}

void write_file(const fs::path& p, const base::Bytes& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class Trim : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    dir_ = root() / "logs";
    fs::create_directories(dir_);
  }
  fs::path file() const { return dir_ / kLogFileName; }
  LogSink::FolderFn folder() {
    return [this]() -> std::expected<fs::path, std::string> { return dir_; };
  }
  std::int64_t now() { return qxd::OrvenTime::now(clock_); }

  base::ManualClock clock_;
  fs::path dir_;
};

TEST_F(Trim, A17MiBFileKeepsItsRecentTail) {
  base::Bytes content;
  base::Bytes old_record = record_at(now() - 30 * 3600 * kTicksPerSecond);
  base::Bytes new_record = record_at(now() - kTicksPerSecond);
  repeat_into(content, old_record, 9 * 1024 * 1024);
  std::size_t first_new = content.size();
  repeat_into(content, new_record, 8 * 1024 * 1024);
  ASSERT_GT(content.size(), LogSink::kTrimAbove);
  write_file(file(), content);

  LogSink sink(clock_, folder());
  sink.flush();  // opens the file
  sink.store(new_record);
  sink.flush();  // the first write finds the file past 16 MiB
  content.insert(content.end(), new_record.begin(), new_record.end());
  auto kept = [&] {
    std::ifstream in(file(), std::ios::binary);
    return base::Bytes(std::istreambuf_iterator<char>(in), {});
  }();
  // Every old record is gone; the new ones past the last 8 MiB mark remain.
  ASSERT_LE(kept.size(), LogSink::kTrimKeep);
  ASSERT_GT(kept.size(), LogSink::kTrimKeep - new_record.size());
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), content.end() - static_cast<std::ptrdiff_t>(kept.size())));
  EXPECT_GE(content.size() - kept.size(), first_new);
  EXPECT_EQ(sink.file_length(), kept.size());
  EXPECT_EQ(sink.first_record_time(), now() - kTicksPerSecond);
  auto parsed = parse_log_records(kept);
  EXPECT_EQ(parsed.consumed, kept.size());

  // The sink goes on appending to the trimmed file.
  sink.store(new_record);
  sink.flush();
  EXPECT_EQ(fs::file_size(file()), kept.size() + new_record.size());
}

// A flood of records after the start cannot push out this run's first records:
// the trim keeps them in front of the recent tail.
TEST_F(Trim, ATrimKeepsThisRunsFirstRecordsAndTheLatest) {
  base::Bytes earlier;
  repeat_into(earlier, record_at(now() - kTicksPerSecond, "an earlier run"), 1024 * 1024);
  write_file(file(), earlier);
  const base::Bytes banner = record_at(now(), "banner of this run");
  const base::Bytes init = record_at(now(), "INIT of this run");
  LogSink sink(clock_, folder());
  sink.store(banner);
  sink.store(init);
  sink.flush();
  const base::Bytes flood = record_at(now(), "Status: Parse error: flood");
  base::Bytes batch;
  repeat_into(batch, flood, LogSink::kFlushAt);
  for (int i = 0; i < 48; ++i) {  // 24 MiB: a trim or two
    sink.store(batch);
    sink.flush();
  }
  const base::Bytes last = record_at(now(), "the latest record");
  sink.store(last);
  sink.flush();
  auto kept = [&] {
    std::ifstream in(file(), std::ios::binary);
    return base::Bytes(std::istreambuf_iterator<char>(in), {});
  }();
  ASSERT_LE(kept.size(), LogSink::kTrimAbove);
  base::Bytes head = banner;
  head.insert(head.end(), init.begin(), init.end());
  ASSERT_GE(kept.size(), head.size() + last.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), kept.begin()));
  EXPECT_TRUE(std::equal(last.begin(), last.end(), kept.end() - static_cast<std::ptrdiff_t>(last.size())));
  const auto parsed = parse_log_records(kept);
  EXPECT_EQ(parsed.consumed, kept.size());
  EXPECT_EQ(sink.file_length(), kept.size());
}

TEST_F(Trim, SizeExactly16MiBDoesNotTrim) {
  base::Bytes content;
  base::Bytes rec = record_at(now());
  repeat_into(content, rec, LogSink::kTrimAbove - 2 * rec.size());
  content.resize(LogSink::kTrimAbove - 1, 'x');  // unreadable padding up to 16 MiB - 1
  write_file(file(), content);
  LogSink sink(clock_, folder());
  sink.store(base::Bytes{'y'});
  sink.flush();  // exactly 16 MiB: no trim
  EXPECT_EQ(fs::file_size(file()), LogSink::kTrimAbove);
  sink.store(base::Bytes{'z'});
  sink.flush();  // 16 MiB + 1: the fresh records from the last 8 MiB on stay
  EXPECT_LE(fs::file_size(file()), LogSink::kTrimKeep);
  EXPECT_GT(fs::file_size(file()), LogSink::kTrimKeep - 2 * rec.size() - 4096);
}

TEST_F(Trim, AllOldRecordsTrimToEmpty) {
  base::Bytes content;
  base::Bytes old = record_at(now() - 25 * 3600 * kTicksPerSecond);
  repeat_into(content, old, 1000);
  write_file(file(), content);
  LogSink sink(clock_, folder());
  sink.flush();  // opens; nothing written, so no trim yet
  EXPECT_EQ(fs::file_size(file()), content.size());
  // 49 h later the oldest record is past any rotation age (24 to 48 h).
  clock_.advance(std::chrono::hours(24));
  sink.set_hard_until(now() + kTicksPerSecond);
  sink.store(old);
  EXPECT_EQ(fs::file_size(file()), 0u);
  EXPECT_EQ(sink.file_length(), 0u);
  EXPECT_EQ(sink.first_record_time(), LogSink::kUnset);
}

TEST_F(Trim, FloatCreationTimeMeansTrimNow) {
  qxd::QxdSection section("log");
  section.add_value("lvl", qxd::QxdType::u(2));
  section.add_value("msg", qxd::QxdType::x("float stamped"));
  qxd::QxdBuilder builder;
  builder.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::f6(1.5))).add_section(std::move(section));
  base::Bytes content = std::move(builder).build().value();
  base::Bytes fresh = record_at(now());
  content.insert(content.end(), fresh.begin(), fresh.end());
  write_file(file(), content);

  // Opening sees a float time: the oldest record counts as infinitely old, and
  // "now minus it" saturates instead of overflowing.
  LogSink sink(clock_, folder());
  sink.flush();
  sink.store(fresh);
  sink.flush();
  EXPECT_EQ(fs::file_size(file()), 2 * fresh.size());
  EXPECT_EQ(sink.first_record_time(), now());
}

TEST_F(Trim, NothingHappensWhileAnotherHolderLocksTheFile) {
  base::Bytes content;
  base::Bytes rec = record_at(now());
  repeat_into(content, rec, LogSink::kTrimAbove + 1);
  write_file(file(), content);
  int holder = ::open(file().c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  LogSink sink(clock_, folder());
  sink.flush();  // opens the file
  sink.store(rec);
  sink.flush();  // would trim, but the file is locked
  EXPECT_EQ(fs::file_size(file()), content.size() + rec.size());
  ::close(holder);
  sink.store(rec);
  sink.flush();  // the next write tries again
  EXPECT_LE(fs::file_size(file()), LogSink::kTrimKeep);
}

TEST(TrimPlan, DamagedRecordInTheMiddleIsKeptWithEverythingAfter) {
  const std::int64_t t = 1'000'000'000'000'000'000;
  base::Bytes a = record_at(t);
  base::Bytes file = a;
  std::size_t damaged = file.size();
  base::Bytes broken = record_at(t);
  broken[5] ^= 0xFF;
  file.insert(file.end(), broken.begin(), broken.end());
  file.insert(file.end(), a.begin(), a.end());
  auto plan = detail::plan_trim(file, file.size(), t + 1);
  EXPECT_EQ(plan.keep_from, damaged);
  EXPECT_EQ(plan.first_time, LogSink::kUnset);
  // A walk that finds a young record first keeps from there, with its time.
  auto keep_all = detail::plan_trim(file, 0, t);
  EXPECT_EQ(keep_all.keep_from, 0u);
  EXPECT_EQ(keep_all.first_time, t);
}

}  // namespace
}  // namespace logging
