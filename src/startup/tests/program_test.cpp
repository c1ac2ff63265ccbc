// The built program, run as a child process in the sandbox.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "base/clock.hpp"
#include "base/testing/eventually.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "platform_testing.hpp"
#include "program_runner.hpp"
#include "qorvat/platform/control_socket.hpp"
#include "qorvat/startup/startup.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"

namespace qorvat::startup {
namespace {

namespace fs = std::filesystem;
using qorvat::testing::Child;

class Program : public qorvat::testing::ProgramSandbox {
 protected:

  Child start(std::vector<std::string> args,
              const fs::path& program = qorvat::testing::built_program()) {
    return qorvat::testing::spawn_program(program, std::move(args), root() / "capture");
  }
  int run(std::vector<std::string> args, Child* out = nullptr) {
    Child c = start(std::move(args));
    int status = c.wait();
    if (out) *out = c;
    return status;
  }

  fs::path log_folder() { return *logging::log_dir(); }
  // The log file's records, one line each: their message templates, or their
  // rendered texts (templates with the values filled in).
  std::string log_lines(bool rendered) {
    std::string raw = Child::slurp(log_folder() / std::string(logging::kLogFileName));
    std::string out;
    for (const auto& e : logging::parse_log_records(base::as_bytes(raw)).entries) {
      if (rendered) {
        out += e.text + "\n";
        continue;
      }
      auto header = qxd::QxdHeader::parse(e.raw);
      std::size_t pos = header ? header->header_length : e.raw.size();
      auto section = qxd::QxdSection::parse(e.raw, pos);
      if (!section) continue;
      for (const auto& f : section->fields) {
        if (f.name == "msg" && !f.values.empty() && f.values[0].text_payload()) {
          out += *f.values[0].text_payload() + "\n";
          break;
        }
      }
    }
    return out;
  }
  std::string log_text() { return log_lines(false); }
  static std::size_t count(const std::string& hay, std::string_view needle) {
    std::size_t n = 0;
    for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
  }

  // The program wrote its log file; its checks fail, never skip, when it did not.
  bool log_file_written() {
    std::error_code ec;
    return fs::file_size(log_folder() / std::string(logging::kLogFileName), ec) > 0 && !ec;
  }

  // Whether the running program has a thread of this name.
  static bool has_thread(const Child& c, std::string_view name) {
    std::error_code ec;
    for (const auto& t : fs::directory_iterator(fs::path("/proc") / std::to_string(c.pid) / "task", ec)) {
      if (Child::slurp(t.path() / "comm") == std::string(name) + "\n") return true;
    }
    return false;
  }

  // Waits until the running program has the thread `name`; false when the program ended first.
  bool wait_for_thread(const Child& c, std::string_view name) {
    bool ended = false;
    const bool found = base::testing::eventually([&] {
      if (has_thread(c, name)) return true;
      int status = 0;
      ended = ::waitpid(c.pid, &status, WNOHANG) == c.pid;
      return ended;
    });
    return found && !ended;
  }

  // Waits until the running program's control listener thread exists, which it
  // starts only once its event loop takes commands.
  bool wait_until_listening(const Child& c) { return wait_for_thread(c, "qorvat-control"); }

  // The listener serves one connection after another: once it has closed a probe connection,
  // every command sent before the probe has been dispatched.
  bool wait_until_commands_served() {
    auto conn = platform::control_connect(*platform::control_path(data_dir(), "sock"));
    if (!conn) return false;
    timeval tv{30, 0};
    ::setsockopt(conn->get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    if (::send(conn->get(), "probe\n", 6, MSG_NOSIGNAL) != 6) return false;
    char byte;
    return ::recv(conn->get(), &byte, 1, 0) == 0;
  }

};

TEST_F(Program, LifelineIsRefusedBeforeAnyLockIsTaken) {
  Child c;
  EXPECT_EQ(run({"--background", "--lifeline"}, &c), 1);
  EXPECT_EQ(c.err(), kLifelineRefusal);
  EXPECT_EQ(c.out(), "");
  EXPECT_FALSE(fs::exists(*platform::control_path(data_dir(), "lock")));
}

TEST_F(Program, HeldLockWithoutSocketIsRefusedAndOptionsMustMatchExactly) {
  auto held = platform::acquire_instance_lock(data_dir());
  ASSERT_TRUE(held.has_value());
  Child c;
  EXPECT_EQ(run({"--lifelinex", "--LIFELINE", "Test-panic", "test-panic ", "--background=1",
                 "lifeline"},
                &c),
            1);
  EXPECT_EQ(c.err(), refusal_text(data_dir()));
  EXPECT_EQ(c.out(), "");
  EXPECT_FALSE(fs::exists(log_folder() / std::string(logging::kCrashFileName)));
}

TEST_F(Program, TestPanicIsReportedByTheNextStart) {
  const std::string kMessage = "TEST PANIC - this should appear in the log";
  EXPECT_EQ(run({"test-panic", "--background"}), 128 + SIGABRT);
  const fs::path crash = log_folder() / std::string(logging::kCrashFileName);
  std::string crash_text = Child::slurp(crash);
  EXPECT_TRUE(crash_text.starts_with("PANIC at ")) << crash_text;
  EXPECT_NE(crash_text.find(": " + kMessage + "\nBacktrace:\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(*platform::control_path(data_dir(), "lock")));
  EXPECT_EQ(count(log_text(), "PRIOR RUN DIED"), 0u);

  // The next start exits early, and still its report reaches the log.
  EXPECT_EQ(run({"--lifeline"}), 1);
  EXPECT_FALSE(fs::exists(crash));
  ASSERT_TRUE(log_file_written()) << "the program wrote no log file";
  std::string log = log_text();
  EXPECT_GE(count(log, "PRIOR RUN DIED: {}"), 2u);
  EXPECT_EQ(count(log_lines(true), kMessage), 2u);  // the panic record, then its report
  EXPECT_EQ(count(log, "Testing panic hook..."), 1u);
}

TEST_F(Program, WithoutADisplayItSaysSoInOneLineAndFails) {
  // No window system to reach: X11 asked for without a display, or nothing asked
  // for, where SDL would fall back to a driver that draws nowhere.
  const char* asked[] = {"x11", nullptr};
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* v = std::getenv(name);
    saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
    unsetenv(name);
  }
  for (const char* driver : asked) {
    if (driver) setenv("SDL_VIDEODRIVER", driver, 1);
    Child c;
    EXPECT_EQ(run({}, &c), 1) << (driver ? driver : "no driver asked");
    const std::string err = c.err();
    EXPECT_TRUE(err.starts_with("qorvat: no display: ")) << err;
    EXPECT_EQ(count(err, "\n"), 1u) << err;
    EXPECT_TRUE(err.ends_with("\n")) << err;
    EXPECT_EQ(c.out(), "");
    EXPECT_FALSE(fs::exists(log_folder() / std::string(logging::kCrashFileName)));
    unsetenv("SDL_VIDEODRIVER");
  }
  for (const auto& [name, value] : saved) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
  }
}

TEST_F(Program, UpdateLeftoversAreDeletedButNotFolders) {
  const fs::path bin = root() / "bin";
  fs::create_directories(bin);
  fs::copy_file(qorvat::testing::built_program(), bin / "qorvat");
  for (const char* f : {"qorvat.old", "qorvat (deleted)", "qorvat (deleted).update-staged",
                        "qorvat.update-partial", "qorvat.keep"}) {
    std::ofstream(bin / f) << "x";
  }
  fs::create_directories(bin / "qorvat.update-staged" / "inside");
  Child c = start({"--lifeline"}, bin / "qorvat");
  EXPECT_EQ(c.wait(), 1);
  EXPECT_FALSE(fs::exists(bin / "qorvat.old"));
  EXPECT_FALSE(fs::exists(bin / "qorvat (deleted)"));
  EXPECT_FALSE(fs::exists(bin / "qorvat (deleted).update-staged"));
  EXPECT_FALSE(fs::exists(bin / "qorvat.update-partial"));
  EXPECT_TRUE(fs::exists(bin / "qorvat.update-staged" / "inside"));
  EXPECT_TRUE(fs::exists(bin / "qorvat.keep"));
  EXPECT_TRUE(fs::exists(bin / "qorvat"));
}

TEST_F(Program, SecondLaunchHandsOverToTheRunningInstance) {
  // A socket file left by an earlier run must not stop the new owner.
  const fs::path sock = *platform::control_path(data_dir(), "sock");
  { std::ofstream(sock) << "stale"; }

  running_ = start({"--background"});
  ASSERT_TRUE(wait_until_listening(running_)) << running_.err();

  // Every descriptor the program opened is closed on exec. A library may open one and set the
  // flag a moment later: such a descriptor is looked at again once the program has served
  // commands, and only one still open without the flag then is a leak.
  const fs::path fds = fs::path("/proc") / std::to_string(running_.pid) / "fdinfo";
  auto lacks_cloexec = [&](int fd) {
    const std::string info = Child::slurp(fds / std::to_string(fd));
    const auto at = info.find("flags:");
    return at != std::string::npos && !(std::stoul(info.substr(at + 6), nullptr, 8) & O_CLOEXEC);
  };
  std::vector<int> suspects;
  for (const auto& e : fs::directory_iterator(fds)) {
    const int fd = std::stoi(e.path().filename().string());
    if (fd > 2 && lacks_cloexec(fd)) suspects.push_back(fd);
  }

  // The second launch, on a clock that does not make the test wait.
  base::ManualClock clock;
  std::ostringstream out, err;
  base::UniqueFd lock;
  EXPECT_EQ(take_instance(data_dir(), clock, out, err, lock), std::optional<int>(0));
  EXPECT_EQ(out.str(), kShownNotice);
  EXPECT_EQ(err.str(), "");
  EXPECT_FALSE(lock);
  EXPECT_EQ(clock.slept(), platform::kHandoffAttempts * platform::kHandoffPause);
  ASSERT_TRUE(wait_until_commands_served());
  for (const int fd : suspects) {
    if (!lacks_cloexec(fd)) continue;
    std::error_code ec;
    const auto target = fs::read_symlink(fs::path("/proc") / std::to_string(running_.pid) / "fd" / std::to_string(fd), ec);
    if (ec) continue;
    ADD_FAILURE() << "descriptor " << fd << " -> " << target << " is not closed on exec";
  }

  // A termination request ends the program cleanly.
  ASSERT_EQ(::kill(running_.pid, SIGTERM), 0);
  EXPECT_EQ(running_.wait(), 0) << running_.err();
  EXPECT_EQ(running_.out(), "");
  EXPECT_NE(running_.err().find("qorvat: the window uses the \"dummy\" video driver\n"), std::string::npos)
      << running_.err();
  // The lock and the socket file stay for the next owner, who takes the lock at once.
  EXPECT_TRUE(fs::exists(*platform::control_path(data_dir(), "lock")));
  EXPECT_TRUE(fs::is_socket(sock));
  EXPECT_TRUE(platform::acquire_instance_lock(data_dir()).has_value());

  ASSERT_TRUE(log_file_written()) << "the program wrote no log file";
  std::string log = log_text();
  auto yield_at = log.find("CONTROL: yield requested by a full-UI launch");
  auto show_at = log.find("CONTROL: show requested by a second launch");
  ASSERT_NE(yield_at, std::string::npos);
  ASSERT_NE(show_at, std::string::npos);
  EXPECT_LT(yield_at, show_at);
  EXPECT_EQ(count(log, "TRAY: no backend for this platform"), 1u);
  EXPECT_EQ(count(log, "RESIDENT: default-on enrollment failed"), 1u);
  EXPECT_EQ(count(log, "qorvat v{}.{}.{}"), 1u);
  EXPECT_EQ(count(log, "Your data belongs to you"), 1u);
}

// The start-up starts the thread that moves the log's buffered records into its file, so a line
// the running program logs after its start reaches the file while the program still runs: a
// reader (`make log`, a script waiting on a line) does not wait for the 30 s age of a batch.
TEST_F(Program, ItsLogFlusherRunsFromTheStart) {
  running_ = start({"--background"});
  ASSERT_TRUE(wait_until_listening(running_)) << running_.err();
  EXPECT_TRUE(wait_for_thread(running_, "log-flush")) << running_.err();

  // A second launch has the running program log "CONTROL: show requested by a second launch".
  base::ManualClock clock;
  std::ostringstream out, err;
  base::UniqueFd lock;
  ASSERT_EQ(take_instance(data_dir(), clock, out, err, lock), std::optional<int>(0));
  ASSERT_TRUE(wait_until_commands_served());
  EXPECT_TRUE(base::testing::eventually(
      [&] { return count(log_text(), "CONTROL: show requested by a second launch") == 1; }));
  int status = 0;
  EXPECT_EQ(::waitpid(running_.pid, &status, WNOHANG), 0) << "the program ended before its line reached the file";

  ASSERT_EQ(::kill(running_.pid, SIGTERM), 0);
  EXPECT_EQ(running_.wait(), 0) << running_.err();
}

// The audio device side starts with the window (under the dummy audio driver
// here), opens playback and capture before the loop takes commands, and the
// termination path closes both.
TEST_F(Program, TheAudioDeviceOpensWithTheWindowAndClosesOnTheWayOut) {
  running_ = start({"--background"});
  ASSERT_TRUE(wait_until_listening(running_)) << running_.err();
  ASSERT_EQ(::kill(running_.pid, SIGTERM), 0);
  EXPECT_EQ(running_.wait(), 0) << running_.err();

  ASSERT_TRUE(log_file_written()) << "the program wrote no log file";
  const std::string log = log_lines(true);
  const auto playback = log.find("AUDIO: playback on \"");
  const auto capture = log.find("AUDIO: capture from \"");
  const auto closed = log.find("AUDIO: playback and capture closed");
  ASSERT_NE(playback, std::string::npos) << log;
  ASSERT_NE(capture, std::string::npos) << log;
  ASSERT_NE(closed, std::string::npos) << log;
  EXPECT_NE(log.find("(dummy driver)", playback), std::string::npos);
  EXPECT_LT(std::max(playback, capture), closed);
  EXPECT_EQ(count(log, "AUDIO: playback and capture closed"), 1u);
  EXPECT_EQ(log.find("AUDIO: no audio driver"), std::string::npos);
}

}  // namespace
}  // namespace qorvat::startup
