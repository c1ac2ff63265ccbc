/*
 * Tests the crash path from the failure itself to the report at the next start. Some tests fork a
 * child that installs the hook and aborts, then read the crash file and log it left in the
 * sandbox. Others write the crash file themselves and check what report_prior_crash logs, deletes
 * or keeps. The last two check the line splitter and the backtrace text without the fixture.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/fatal.hpp"
#include "base/testing/sandbox.hpp"
#include "crash_lines.hpp"
#include "logging/crash.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"

namespace logging {
namespace {

namespace fs = std::filesystem;

// A missing file reads as empty text, so a test notices it by the number of lines.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A newline at the end adds no empty last line: "a\nb\n" gives two lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);) out.push_back(line);
  return out;
}

class Crash : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    clear_log();
  }
  void TearDown() override {
    clear_log();
    SandboxTest::TearDown();
  }
  fs::path crash_file() { return log_dir().value() / kCrashFileName; }
  // A log that cannot be read gives an empty list, so tests check the size before they index.
  static std::vector<LogEntry> logged() {
    auto bytes = read_log_file();
    if (!bytes) return {};
    return parse_log_records(*bytes).entries;
  }

  // Runs `body` in a child with the crash hook installed; returns what the child
  // wrote to stderr and checks that it ended by abort.
  template <class Body>
  std::string run_child(Body body) {
    int err[2];
    EXPECT_EQ(::pipe(err), 0);
    pid_t pid = ::fork();
    // The child has its own copy of the memory, so what it does reaches the parent only through
    // files, the pipe and the exit status.
    if (pid == 0) {
      ::dup2(err[1], 2);
      ::close(err[0]);
      install_crash_hook();
      // If the body returns, _exit(0) ends the child without running the parent's remaining tests,
      // and the abort check below fails.
      body();
      ::_exit(0);
    }
    ::close(err[1]);
    std::string out;
    char buf[512];
    // Reads to the end before waiting: a child blocked on a full pipe would never exit. The end
    // comes only because the parent has closed its own copy of the write end.
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(err[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    return out;
  }
};

TEST_F(Crash, FatalInAChildLeavesTheCrashFile) {
  std::string err = run_child([] { base::fatal("x"); });
  EXPECT_EQ(err, "");  // the hook replaces the standard error output
  auto lines = lines_of(read_text(crash_file()));
  // At least three lines: the failure, the heading and one frame.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("PANIC at ")) << lines[0];
  EXPECT_TRUE(lines[0].find("crash_test.cpp:") != std::string::npos) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(": x")) << lines[0];
  EXPECT_EQ(lines[1], "Backtrace:");
  EXPECT_TRUE(lines[2].starts_with("  0: ")) << lines[2];

  // A second failure of the same run appends.
  run_child([] { base::ensure(false, "second"); });
  auto more = lines_of(read_text(crash_file()));
  EXPECT_GT(more.size(), lines.size());
  // The first report still leads the file, so the second did not replace it.
  EXPECT_EQ(more[0], lines[0]);
}

TEST_F(Crash, EscapedExceptionIsRecorded) {
  // An exception that leaves a thread ends in std::terminate.
  run_child([] { std::thread([] { throw std::runtime_error("boom"); }).join(); });
  auto lines = lines_of(read_text(crash_file()));
  ASSERT_GE(lines.size(), 2u);
  // An exception carries no source position, so zeros stand in for it and what() gives the
  // message.
  EXPECT_EQ(lines[0], "PANIC at unknown:0:0: boom");
  EXPECT_EQ(lines[1], "Backtrace:");

  fs::remove(crash_file());
  // An int has no what(), so a fixed text is expected instead.
  run_child([] { std::thread([] { throw 42; }).join(); });
  EXPECT_EQ(lines_of(read_text(crash_file())).at(0), "PANIC at unknown:0:0: Unknown panic payload");
}

TEST_F(Crash, ReportDeletesTheFileAndKeepsInvalidText) {
  append_crash_file("PANIC at a.cpp:1:2: gone");
  ASSERT_TRUE(fs::exists(crash_file()));
  report_prior_crash();
  EXPECT_FALSE(fs::exists(crash_file()));

  // Nothing but blank lines: there is no line to report, yet the file must go.
  std::ofstream(crash_file(), std::ios::binary) << " \n\t\r\n\n";
  report_prior_crash();
  EXPECT_FALSE(fs::exists(crash_file()));

  // The bytes 0xFF and 0xFE never occur in valid UTF-8, so this file must stay on disk.
  std::ofstream(crash_file(), std::ios::binary) << "PANIC \xff\xfe\n";
  report_prior_crash();
  EXPECT_TRUE(fs::exists(crash_file()));

  report_prior_crash();  // no file at all: nothing happens
}

TEST_F(Crash, HookLogsAndNextStartReportsPriorRun) {
  run_child([] { base::fatal("x"); });
  // The child's own log holds the PANIC record, flushed by the hook.
  auto child = logged();
  ASSERT_GE(child.size(), 1u);
  EXPECT_TRUE(child[0].text.starts_with("PANIC at ")) << child[0].text;
  EXPECT_TRUE(child[0].text.ends_with(": x"));
  auto crash_lines = lines_of(read_text(crash_file()));
  // Drops the child's PANIC record, so the entries counted below come from the report alone.
  clear_log();

  report_prior_crash();
  EXPECT_FALSE(fs::exists(crash_file()));
  auto entries = logged();
  // One entry per line up to 48, and one more when lines are left over: 60 lines give 49 entries.
  ASSERT_EQ(entries.size(), std::min<std::size_t>(crash_lines.size(), 48) + (crash_lines.size() > 48 ? 1 : 0));
  for (std::size_t i = 0; i < std::min<std::size_t>(crash_lines.size(), 48); ++i) {
    EXPECT_EQ(entries[i].text, "PRIOR RUN DIED: " + crash_lines[i]);
    EXPECT_EQ(entries[i].level, 2);
  }
}

TEST_F(Crash, AtMost48LinesAreReported) {
  // 48 is the last count shown in full. 49 lines also give 49 entries, but the last one is the
  // note about the line left out.
  for (int lines : {48, 49}) {
    clear_log();
    std::string text;
    for (int i = 0; i < lines; ++i) text += "  line " + std::to_string(i) + "\n";
    std::ofstream(crash_file(), std::ios::binary) << text;
    report_prior_crash();
    auto entries = logged();
    ASSERT_EQ(entries.size(), lines == 48 ? 48u : 49u);
    EXPECT_EQ(entries[0].text, "PRIOR RUN DIED:   line 0");  // leading spaces kept
    if (lines == 49) {
      EXPECT_EQ(entries[48].text, "PRIOR RUN DIED: \u2026 1 more line(s) not shown");
    }
  }
}

TEST_F(Crash, RecordsSurviveAMissingLogFolder) {
  // No folder can be made: the crash file is lost, the records wait in the buffer.
  fs::remove_all(root() / "tmp" / "qorvat-qorvat-test");
  // A plain file under the folder's name keeps a directory from being made there.
  std::ofstream(root() / "tmp" / "qorvat-qorvat-test") << "planted";
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("HOME");
  unsetenv("XDG_STATE_HOME");
  ASSERT_FALSE(log_dir());
  // Called directly and not in a child, so the buffered records stay in this process for the check
  // below.
  panic_hook("f.cpp:1:2", "no folder");
  // With a runtime folder available again, both records must turn up.
  setenv("XDG_RUNTIME_DIR", (root() / "runtime").c_str(), 1);
  auto entries = logged();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "PANIC at f.cpp:1:2: no folder");
  // The whole backtrace is one record with line breaks inside, unlike the prior-run report with
  // its entry per line.
  EXPECT_TRUE(entries[1].text.starts_with("Backtrace:\n  0: "));
}

TEST(CrashLines, KeepsNonBlankLinesUntrimmed) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> lines;
  } cases[] = {
      {"", {}},
      {"\n \n\t\n\u3000\n", {}},
      {"PANIC at f:1:2: m\r\nBacktrace:\n  0: frame\n", {"PANIC at f:1:2: m", "Backtrace:", "  0: frame"}},
      {"no end\r", {"no end\r"}},
      {"a\n\nb", {"a", "b"}},
  };
  // The cases fix two edges: a line holding only U+3000 counts as blank, and a carriage return is
  // removed before a newline but kept at the end of the text.
  for (const auto& c : cases) {
    EXPECT_EQ(detail::crash_report_lines(c.text), c.lines) << c.text;
  }
}

TEST(Backtrace, OneIndentedFramePerLine) {
  auto lines = lines_of(capture_backtrace());
  ASSERT_GE(lines.size(), 2u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Frames count up from 0 without gaps, and the indent stays two spaces even when the number
    // has two digits.
    EXPECT_TRUE(lines[i].starts_with("  " + std::to_string(i) + ": ")) << lines[i];
  }
}

}  // namespace
}  // namespace logging
