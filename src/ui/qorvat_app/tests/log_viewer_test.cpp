// The live log viewer over the real log sink writing into the sandbox's log
// folder, polled on the manual clock; the loader runs inline on the test thread.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app_testing.hpp"
#include "qorvat/ui/qorvat_app/log_viewer.hpp"

namespace qorvat::ui {
namespace {

namespace fs = std::filesystem;

// Drives the log viewer from numbered records in a real log file to the rows the app holds.
// write() puts records in the file, open() runs the loader and one tick to take its answer, and
// later ticks, half a second apart, poll for bytes past log_bytes_read. That offset is the state
// the tests watch: it moves past whole records only, stays put on an error, and sends the viewer
// back to the loader when the file has become shorter.
class LogViewer : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    app->thread_starter = [this](std::string name, std::function<void()> body) {
      // The name is kept so that a test can count the loads. The body finishes before the starter
      // returns, so the answer is already waiting at the next tick.
      threads.push_back(std::move(name));
      body();
      return true;
    };
    app->screen = Screen::settings(kDiagnosticsPage);
    app->log_viewer_open = true;
  }
  // Logs the numbers from `from` up to but not including `to`. The last flush puts them in the
  // file before a test measures its size or polls it.
  static void write(int from, int to) {
    for (int i = from; i < to; ++i) {
      logging::info("VIEW: {}", {logging::LogValue::of_unsigned(static_cast<std::uint64_t>(i))});
      if (i % 1000 == 999) logging::flush_log();
    }
    logging::flush_log();
  }
  // The viewer's records of this test, as their numbers.
  std::vector<int> shown() const {
    std::vector<int> out;
    for (const auto& r : app->log_rows) {
      // Rows without the prefix are skipped, so other records in the same log cannot upset the
      // comparison; 6 is the length of the prefix.
      if (r.text.starts_with("VIEW: ")) out.push_back(std::stoi(r.text.substr(6)));
    }
    return out;
  }
  void open() {
    start_log_loader(*app);
    tick();
    ASSERT_FALSE(app->log_loader_channel);
  }
  static fs::path log_file() { return *logging::log_dir() / logging::kLogFileName; }
  // Exactly one poll interval, so a poll is due on the next tick.
  void half_a_second() { clock.advance(std::chrono::milliseconds(500)); }

  std::vector<std::string> threads;
};

TEST_F(LogViewer, ARecordAppendedAfterOpeningShowsWithinOnePoll) {
  write(0, 3);
  open();
  EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(threads, std::vector<std::string>{"log-loader"});
  EXPECT_EQ(app->log_bytes_read, fs::file_size(log_file()));

  // This poll starts the interval: 200 ms later is too early, and 300 ms more makes the 500 ms.
  tick();  // the first poll after the load
  write(3, 4);
  clock.advance(std::chrono::milliseconds(200));
  tick();
  EXPECT_EQ(shown().size(), 3u) << "the next poll is half a second after the last";
  clock.advance(std::chrono::milliseconds(300));
  EXPECT_TRUE(tick());
  EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(app->log_bytes_read, fs::file_size(log_file()));
}

TEST_F(LogViewer, NothingIsReadWhileTheViewerIsNotShown) {
  write(0, 2);
  open();
  write(2, 3);
  app->screen = Screen::settings(3);
  half_a_second();
  tick();
  EXPECT_EQ(shown().size(), 2u);
  app->screen = Screen::settings(kDiagnosticsPage);
  // The clock has not moved since the hidden tick, so that tick did not use up the poll that was
  // due.
  tick();
  EXPECT_EQ(shown().size(), 3u);
}

TEST_F(LogViewer, AHalfWrittenRecordShowsOnlyOnceWhole) {
  write(0, 2);
  open();
  const auto before = fs::file_size(log_file());
  write(2, 3);
  const auto whole = fs::file_size(log_file());
  std::ifstream in(log_file(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string missing = bytes.substr(before + (whole - before) / 2);
  // Cuts the last record in half. With before = 100 and whole = 140 the file ends at byte 120, and
  // the 20 bytes from there on are held in `missing` to be appended later.
  fs::resize_file(log_file(), before + (whole - before) / 2);

  half_a_second();
  tick();
  EXPECT_EQ(shown(), (std::vector<int>{0, 1}));
  EXPECT_EQ(app->log_bytes_read, before) << "the partial bytes are read again";

  std::ofstream(log_file(), std::ios::binary | std::ios::app).write(missing.data(), static_cast<std::streamsize>(missing.size()));
  half_a_second();
  tick();
  EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(app->log_bytes_read, whole);
}

TEST_F(LogViewer, ACutLogReloadsThroughTheLoader) {
  write(0, 5);
  open();
  logging::clear_log();
  // One record is shorter than the five already read, so the file now ends before log_bytes_read
  // and the poll starts a load instead of reading on.
  write(10, 11);
  half_a_second();
  EXPECT_TRUE(tick());
  EXPECT_EQ(threads.size(), 2u) << "a second load";
  // The load has already run inline, but its answer is taken only by the next tick, which also
  // replaces the old rows.
  EXPECT_TRUE(app->log_loader_channel);
  tick();
  EXPECT_EQ(shown(), std::vector<int>{10});
  EXPECT_EQ(app->log_bytes_read, fs::file_size(log_file()));
}

TEST_F(LogViewer, TheViewKeepsTheNewest32768Records) {
  write(0, 40'000);
  open();
  const auto loaded = shown();
  ASSERT_EQ(app->log_rows.size(), kLogViewerCap);
  EXPECT_EQ(loaded.back(), 39'999);
  // 40'000 - 32'768 = 7'232 is the oldest number kept.
  EXPECT_EQ(loaded.front(), 40'000 - static_cast<int>(kLogViewerCap));

  write(40'000, 40'010);
  half_a_second();
  tick();
  // Polled records count against the same cap, so ten new rows push out the ten oldest.
  EXPECT_EQ(app->log_rows.size(), kLogViewerCap);
  EXPECT_EQ(shown().back(), 40'009);
}

// A file system whose length, seek or read of an opened file fails.
class FailingReads final : public base::FileSystem {
 public:
  enum class Fail { length, seek, read };
  explicit FailingReads(Fail fail) : fail_(fail) {}
  base::FileResult<base::UniqueFd> open_folder(const std::filesystem::path& p) override { return real_.open_folder(p); }
  base::FileResult<base::UniqueFd> create_new(int f, const std::string& n, base::FileMode m) override {
    return real_.create_new(f, n, m);
  }
  base::FileResult<base::UniqueFd> open_read(int f, const std::string& n, base::Access a) override {
    return real_.open_read(f, n, a);
  }
  base::FileResult<> write(int f, base::ByteView b) override { return real_.write(f, b); }
  base::FileResult<std::size_t> read(int f, std::span<std::uint8_t> out) override {
    // The real read is not reached, so no bytes are consumed. Opening still works, which places
    // the error after the open.
    if (fail_ == Fail::read) return std::unexpected(base::file_error(base::FileStep::read, EIO));
    return real_.read(f, out);
  }
  base::FileResult<std::uint64_t> length(int f) override {
    if (fail_ == Fail::length) return std::unexpected(base::file_error(base::FileStep::length, EIO));
    return real_.length(f);
  }
  base::FileResult<> seek(int f, std::uint64_t o) override {
    if (fail_ == Fail::seek) return std::unexpected(base::file_error(base::FileStep::seek, EIO));
    return real_.seek(f, o);
  }
  base::FileResult<> sync(int f) override { return real_.sync(f); }
  // Ownership of the descriptor passes on to the real file system.
  base::FileResult<> close(base::UniqueFd f) override { return real_.close(std::move(f)); }
  base::FileResult<> rename(int f, const std::string& a, const std::string& b, base::Existing e) override {
    return real_.rename(f, a, b, e);
  }
  base::FileResult<> remove(int f, const std::string& n) override { return real_.remove(f, n); }
  base::FileResult<> sync_folder(int f) override { return real_.sync_folder(f); }

 private:
  Fail fail_;
  // Calls not chosen to fail go to the real files.
  base::FileSystem& real_ = base::posix_file_system();
};

TEST_F(LogViewer, AFileErrorEndsThePollAndTheNextOneTriesFromTheSameByte) {
  for (auto fail : {FailingReads::Fail::length, FailingReads::Fail::seek, FailingReads::Fail::read}) {
    SCOPED_TRACE(static_cast<int>(fail));
    logging::clear_log();
    // The three rounds share one app, so each starts from an empty log and no rows.
    app->log_rows.clear();
    write(0, 1);
    open();
    const auto read = app->log_bytes_read;
    write(1, 2);
    FailingReads failing(fail);
    // `failing` lives for one round only, so the pointer has to be set back before the round ends.
    app->log_files = &failing;
    half_a_second();
    tick();
    EXPECT_EQ(app->log_bytes_read, read);
    EXPECT_EQ(shown(), std::vector<int>{0});
    app->log_files = &base::posix_file_system();
    half_a_second();
    tick();
    // The offset did not move on the error, so record 1 appears once, neither lost nor doubled.
    EXPECT_EQ(shown(), (std::vector<int>{0, 1}));
  }
}

TEST_F(LogViewer, ALoaderThatDiesWithoutAnsweringClosesItsChannel) {
  // The thread starts and ends without running its body.
  app->thread_starter = [](std::string, std::function<void()>) { return true; };
  write(0, 1);
  start_log_loader(*app);
  tick();
  // The tick gives up the channel instead of waiting on it, which leaves the polls free to run.
  EXPECT_FALSE(app->log_loader_channel);
  EXPECT_TRUE(app->log_rows.empty());
  half_a_second();
  tick();
  EXPECT_EQ(shown(), std::vector<int>{0}) << "the polls read the file from its start";
}

}  // namespace
}  // namespace qorvat::ui
