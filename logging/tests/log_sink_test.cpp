#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>

#include "base/clock.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log_sink.hpp"
#include "logging/orven_clock.hpp"
#include "record_codec.hpp"

namespace logging {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

base::Bytes bytes_of(std::size_t n, std::uint8_t fill = 'a') { return base::Bytes(n, fill); }

using base::testing::read_file;

// A sink of its own on a sandbox folder and a hand-driven clock.
class Sink : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    dir_ = root() / "logs";
    fs::create_directories(dir_);
  }
  fs::path file() const { return dir_ / kLogFileName; }
  LogSink::FolderFn folder() {
    return [this]() -> std::expected<fs::path, std::string> {
      if (!folder_ok_) return std::unexpected(std::string("no folder"));
      return dir_;
    };
  }

  base::ManualClock clock_;
  fs::path dir_;
  bool folder_ok_ = true;
};

TEST_F(Sink, FlushesWhenTheBufferReaches512KiB) {
  LogSink sink(clock_, folder());
  sink.store(bytes_of(LogSink::kFlushAt - 1));
  EXPECT_EQ(sink.buffered_bytes(), LogSink::kFlushAt - 1);
  EXPECT_FALSE(fs::exists(file()));
  sink.store(bytes_of(1, 'b'));
  EXPECT_EQ(sink.buffered_bytes(), 0u);
  EXPECT_EQ(sink.file_length(), LogSink::kFlushAt);
  auto on_disk = read_file(file());
  ASSERT_EQ(on_disk.size(), LogSink::kFlushAt);
  EXPECT_EQ(on_disk.back(), 'b');
  EXPECT_EQ(sink.size(), LogSink::kFlushAt);
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Sink, FlushesARecordThatArrives30sAfterTheBatchBegan) {
  LogSink sink(clock_, folder());
  sink.store(bytes_of(10));
  clock_.advance(seconds(29));
  sink.store(bytes_of(10));
  EXPECT_EQ(sink.buffered_bytes(), 20u);
  clock_.advance(seconds(1));
  sink.store(bytes_of(10));
  EXPECT_EQ(sink.buffered_bytes(), 0u);
  EXPECT_EQ(read_file(file()).size(), 30u);
  // The next batch starts its own 30 s.
  sink.store(bytes_of(5));
  clock_.advance(seconds(29));
  sink.store(bytes_of(5));
  EXPECT_EQ(sink.buffered_bytes(), 10u);
}

TEST_F(Sink, FlushIfDueWaitsForTheBatchsFirstRecordToAge) {
  LogSink sink(clock_, folder());
  sink.flush_if_due();  // nothing buffered: no file either
  EXPECT_FALSE(fs::exists(file()));
  sink.store(bytes_of(10));
  clock_.advance(std::chrono::milliseconds(300));
  sink.store(bytes_of(5));
  clock_.advance(std::chrono::milliseconds(199));
  sink.flush_if_due();
  EXPECT_EQ(sink.buffered_bytes(), 15u);
  // Half a second after the first record, the later one does not hold the batch back.
  clock_.advance(std::chrono::milliseconds(1));
  sink.flush_if_due();
  EXPECT_EQ(sink.buffered_bytes(), 0u);
  EXPECT_EQ(read_file(file()).size(), 15u);
  // The next batch ages from its own first record.
  sink.store(bytes_of(4));
  clock_.advance(std::chrono::milliseconds(499));
  sink.flush_if_due();
  EXPECT_EQ(sink.buffered_bytes(), 4u);
}

TEST_F(Sink, TheFlushersLoopWritesABatchAtTheFirstLookItIsDue) {
  LogSink sink(clock_, folder());
  sink.store(bytes_of(10));
  const auto before = clock_.slept();
  flush_periodically(sink, LogSink::kFlushPeriod,
                     [&] { return sink.buffered_bytes() == 0 || clock_.slept() - before > seconds(5); });
  EXPECT_EQ(read_file(file()).size(), 10u);
  EXPECT_EQ(clock_.slept() - before, LogSink::kFlushPeriod);
  // A stop asked for at once: no sleep, no flush.
  sink.store(bytes_of(3));
  clock_.advance(seconds(1));
  const auto stopped = clock_.slept();
  flush_periodically(sink, LogSink::kFlushPeriod, [] { return true; });
  EXPECT_EQ(clock_.slept(), stopped);
  EXPECT_EQ(sink.buffered_bytes(), 3u);
}

TEST_F(Sink, DropsARecordThatWouldPassFourMiB) {
  folder_ok_ = false;  // nothing can be flushed, so the buffer fills
  LogSink sink(clock_, folder());
  sink.store(bytes_of(LogSink::kBufferCap - 5));
  sink.store(bytes_of(6));  // 4,194,305: dropped
  EXPECT_EQ(sink.buffered_bytes(), LogSink::kBufferCap - 5);
  sink.store(bytes_of(5));  // exactly 4 MiB: kept
  EXPECT_EQ(sink.buffered_bytes(), LogSink::kBufferCap);
  sink.store(bytes_of(1));
  EXPECT_EQ(sink.buffered_bytes(), LogSink::kBufferCap);
  // Once the folder is there the whole buffer lands in the file.
  folder_ok_ = true;
  sink.flush();
  EXPECT_EQ(read_file(file()).size(), LogSink::kBufferCap);
  EXPECT_EQ(sink.size(), LogSink::kBufferCap);
}

TEST_F(Sink, HardModeWritesBeforeStoreReturns) {
  LogSink sink(clock_, folder());
  sink.store(bytes_of(3, 'x'));
  sink.set_hard_until(sink.now() + kTicks48h);  // later than before: flushes
  EXPECT_EQ(read_file(file()), bytes_of(3, 'x'));
  sink.store(bytes_of(4, 'y'));
  auto on_disk = read_file(file());
  ASSERT_EQ(on_disk.size(), 7u);
  EXPECT_EQ(on_disk.back(), 'y');
  EXPECT_EQ(sink.buffered_bytes(), 0u);

  // Past the hard-until time records are buffered again.
  clock_.advance(std::chrono::hours(49));
  sink.store(bytes_of(2));
  EXPECT_EQ(sink.buffered_bytes(), 2u);
}

TEST_F(Sink, HardModeWithoutAFileKeepsRecordsBuffered) {
  folder_ok_ = false;
  LogSink sink(clock_, folder());
  sink.set_hard_until(sink.now() + kTicks48h);
  sink.store(bytes_of(LogSink::kFlushAt));
  sink.store(bytes_of(1));
  EXPECT_EQ(sink.buffered_bytes(), LogSink::kFlushAt + 1);
}

TEST_F(Sink, ClearDeletesTheFileAndEmptiesTheBuffer) {
  LogSink sink(clock_, folder());
  sink.store(bytes_of(LogSink::kFlushAt));
  sink.store(bytes_of(7));
  EXPECT_EQ(sink.size(), LogSink::kFlushAt + 7);
  sink.clear();
  EXPECT_EQ(sink.size(), 0u);
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(sink.first_record_time(), LogSink::kUnset);
  sink.store(bytes_of(3));
  sink.flush();
  EXPECT_EQ(read_file(file()).size(), 3u);
}

TEST_F(Sink, NeverFollowsALinkAtTheFilePath) {
  fs::path victim = root() / "victim.txt";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, file());
  LogSink sink(clock_, folder());
  sink.store(bytes_of(5));
  sink.flush();
  EXPECT_EQ(read_file(victim).size(), 4u);
  EXPECT_EQ(sink.buffered_bytes(), 5u);  // kept for a later flush
}

TEST_F(Sink, TrimKeepsWhatItCannotRead) {
  {
    std::ofstream out(file(), std::ios::binary);
    base::Bytes junk = bytes_of(LogSink::kTrimAbove + 1, 'j');
    out.write(reinterpret_cast<const char*>(junk.data()), static_cast<std::streamsize>(junk.size()));
  }
  LogSink sink(clock_, folder());
  sink.store(bytes_of(LogSink::kFlushAt, 'n'));
  EXPECT_EQ(fs::file_size(file()), LogSink::kTrimAbove + 1 + LogSink::kFlushAt);
  EXPECT_EQ(sink.file_length(), LogSink::kTrimAbove + 1 + LogSink::kFlushAt);
}

// Writes a file of day-and-a-half-old records past the trim size.
void write_oversized(const fs::path& file, std::int64_t now) {
  const base::Bytes old = detail::encode_log_record(Level::info, "an old record", {}, now - 36 * 3600 * kTicksPerSecond);
  base::Bytes content;
  while (content.size() <= LogSink::kTrimAbove) content.insert(content.end(), old.begin(), old.end());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

// With trims deferred a writer's flush leaves the file as it is; the
// flusher's look trims it: the old records go, the batch (unreadable as a
// record, so kept with all after it) stays.
TEST_F(Sink, DeferredTrimsRunAtTheFlushersLookNotInTheWriter) {
  LogSink sink(clock_, folder());
  write_oversized(file(), sink.now());
  const std::uint64_t oversized = fs::file_size(file());
  sink.defer_trims();
  sink.store(bytes_of(LogSink::kFlushAt, 'n'));
  EXPECT_EQ(sink.buffered_bytes(), 0u);
  EXPECT_EQ(sink.file_length(), oversized + LogSink::kFlushAt);
  EXPECT_EQ(fs::file_size(file()), oversized + LogSink::kFlushAt);
  sink.flush_if_due();
  EXPECT_EQ(sink.file_length(), LogSink::kFlushAt);
  EXPECT_EQ(read_file(file()), bytes_of(LogSink::kFlushAt, 'n'));
}

// A writer whose batch fills while the flusher holds the file (here: inside a
// trim, stopped where it looks the file up) neither waits nor loses the batch.
TEST_F(Sink, AWriterNeverWaitsForTheFlushersTrim) {
  std::promise<void> entered, release;  // the trim reached the folder; it may go on
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> armed{false};
  LogSink sink(clock_, [&]() -> std::expected<fs::path, std::string> {
    if (armed.exchange(false)) {
      entered.set_value();
      released.wait();
    }
    return dir_;
  });
  write_oversized(file(), sink.now());
  sink.defer_trims();
  sink.store(bytes_of(10));
  sink.flush();  // opens the file and leaves its trim to the flusher
  ASSERT_GT(sink.file_length(), LogSink::kTrimAbove);
  armed = true;
  std::thread flusher([&] { sink.flush_if_due(); });
  entered.get_future().wait();
  sink.store(bytes_of(LogSink::kFlushAt, 'w'));  // returns while the flusher holds the file
  EXPECT_EQ(sink.buffered_bytes(), LogSink::kFlushAt);
  release.set_value();
  flusher.join();
  sink.flush_if_due();  // a full batch is due at once
  EXPECT_EQ(sink.buffered_bytes(), 0u);
  const base::Bytes on_disk = read_file(file());
  ASSERT_GE(on_disk.size(), LogSink::kFlushAt);
  EXPECT_EQ(on_disk.back(), 'w');
}

TEST_F(Sink, RecordsReachTheFileAsTheyEncodeAlone) {
  // Records pass through every way out of the buffer: a file that opens late, a
  // flush, the 512 KiB flush, hard mode; long, non-ASCII and signature-like ones
  // among them. The file holds each record's own bytes, hashes included.
  folder_ok_ = false;
  LogSink sink(clock_, folder());
  base::Bytes expected;
  auto log = [&](std::size_t i) {
    clock_.advance(std::chrono::microseconds(1 + i % 7));
    const std::string message = i % 9 == 0 ? std::string(1'500, 'm') : i % 5 == 0 ? "ünïcode {} ✓" : "record {} {}";
    const LogValue values[] = {LogValue::of_unsigned(i % 13 == 0 ? 0x6765'3301'AABB'0000ull : i),
                               LogValue::of_text(std::string(i % 40, 't'))};
    const auto level = static_cast<Level>(i % 5);
    const std::int64_t now = sink.now();
    sink.record(level, message, values);
    const base::Bytes alone = detail::encode_log_record(level, message, values, now);
    expected.insert(expected.end(), alone.begin(), alone.end());
  };
  std::size_t i = 0;
  for (; i < 40; ++i) log(i);
  folder_ok_ = true;
  for (; i < 80; ++i) log(i);
  sink.flush();
  ASSERT_EQ(sink.buffered_bytes(), 0u);
  while (sink.file_length() < LogSink::kFlushAt + 200'000) log(i++);
  sink.set_hard_until(sink.now() + kTicks48h);
  for (std::size_t end = i + 20; i < end; ++i) log(i);
  EXPECT_EQ(read_file(file()), expected);
}

}  // namespace
}  // namespace logging
