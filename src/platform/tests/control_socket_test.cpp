/*
 * Tests the control socket and the instance lock with real sockets and files in a sandbox, from
 * naming and command dispatch to the handoff between a second start and the running instance. The
 * fixture can serve the socket on its own thread, while a recording sink collects the posted
 * events: 9 for show, 10 for yield. Handoff tests pass in a clock, so they can check how long or
 * how often the code slept.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "base/clock.hpp"
#include "platform_testing.hpp"
#include "qorvat/platform/control_socket.hpp"

namespace qorvat::platform {
namespace {

namespace fs = std::filesystem;
using qorvat::testing::RecordingProxy;
using Outcome = Handoff::Outcome;

class ControlSocket : public qorvat::testing::RuntimeSandbox {
 protected:
  // The server thread uses members of the fixture, and destroying a joinable std::thread
  // terminates the program, so it is joined first.
  void TearDown() override {
    stop_listener();
    RuntimeSandbox::TearDown();
  }

  std::shared_ptr<RecordingProxy> install_sink() {
    auto proxy = std::make_shared<RecordingProxy>();
    set_control_event_sink(proxy);
    return proxy;
  }

  // Binds the folder's socket and serves it on a thread until the test ends.
  void start_listener(std::chrono::milliseconds read_timeout = kControlReadTimeout) {
    // Binding leaves the listener pending, and the next call takes it over.
    bind_control_socket(data_dir());
    auto fd = take_pending_control_listener();
    ASSERT_TRUE(fd.has_value());
    listener_ = std::move(*fd);
    // server_ must not be joinable here, because assigning to a running thread terminates the
    // program.
    server_ = std::thread([this, read_timeout] {
      while (!stop_) serve_control_connection(listener_.get(), read_timeout);
    });
  }

  // Does nothing once the thread is joined, so a test may call it before TearDown does.
  void stop_listener() {
    if (!server_.joinable()) return;
    // Set before the shutdown, so that the thread it wakes sees the flag and leaves its loop.
    stop_ = true;
    ::shutdown(listener_.get(), SHUT_RDWR);
    server_.join();
  }

  // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE that would end the
  // test program.
  void send_raw(std::string_view bytes) {
    auto conn = control_connect(*control_path(data_dir(), "sock"));
    ASSERT_TRUE(conn.has_value()) << conn.error();
    ASSERT_EQ(::send(conn->get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  base::UniqueFd listener_;
  std::thread server_;
  std::atomic<bool> stop_{false};
};

TEST_F(ControlSocket, InstanceNameHashesThePathTextAsWritten) {
  std::string a = instance_name("/home/ana/.config/qorvat");
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, instance_name("/home/bea/.config/qorvat"));
  // The path is not resolved: "." and the current folder's full path get different names.
  EXPECT_NE(instance_name("."), instance_name(fs::current_path()));
  // Bytes that are not UTF-8 name the same instance as their replacement text.
  EXPECT_EQ(instance_name("/d/\xFF\xFEx"), instance_name("/d/\xEF\xBF\xBD\xEF\xBF\xBDx"));
  EXPECT_EQ(*control_path("/x", "lock"),
            runtime() / "qorvat" / (instance_name("/x") + ".lock"));
}

TEST_F(ControlSocket, LockIsExclusivePerFolderAndNeverTruncatesTheFile) {
  auto first = acquire_instance_lock(data_dir());
  ASSERT_TRUE(first.has_value());
  // Close-on-exec keeps a started program from inheriting the descriptor and holding the lock on.
  EXPECT_GE(::fcntl(first->get(), F_GETFD) & FD_CLOEXEC, 1);
  // The refusal must also work within one process, as both attempts come from here.
  EXPECT_FALSE(acquire_instance_lock(data_dir()).has_value());
  // Another folder has its own lock.
  auto other = acquire_instance_lock(root() / "other");
  EXPECT_TRUE(other.has_value());

  { std::ofstream(*control_path(data_dir(), "lock")) << "keep"; }
  first.reset();
  auto again = acquire_instance_lock(data_dir());
  ASSERT_TRUE(again.has_value());
  std::ifstream in(*control_path(data_dir(), "lock"));
  std::string content;
  in >> content;
  EXPECT_EQ(content, "keep");
}

// Matching goes by prefix and is case-sensitive: "showyield" counts as show and "yieldshow" as
// yield, while "sho" and " show" post nothing.
TEST_F(ControlSocket, DispatchMatchesShowThenYieldPrefixes) {
  struct Case {
    std::string bytes;
    std::vector<vimra::UserEvent> posted;
  } cases[] = {
      {"show\n", {9}},     {"show", {9}},       {"showyield", {9}}, {"yield\n", {10}},
      {"yield", {10}},     {"yieldshow", {10}}, {"sho", {}},        {"yiel", {}},
      {"", {}},            {"Show\n", {}},      {" show", {}},      {"SHOW", {}},
  };
  for (const auto& c : cases) {
    // A fresh sink per case keeps events of earlier cases out of the comparison.
    auto proxy = install_sink();
    control_dispatch(base::as_bytes(c.bytes));
    EXPECT_EQ(proxy->events(), c.posted) << c.bytes;
  }
  // Before the event loop is there, commands are dropped.
  set_control_event_sink(nullptr);
  control_dispatch(base::as_bytes("show\n"));
}

TEST_F(ControlSocket, ListenerServesEachConnectionOnceAndASilentOneCannotBlock) {
  auto proxy = install_sink();
  start_listener(std::chrono::milliseconds(50));
  // This connection is first in the queue and sends nothing. One thread serves all connections, so
  // it must give up on this one after 50 ms to reach the next.
  auto silent = control_connect(*control_path(data_dir(), "sock"));
  ASSERT_TRUE(silent.has_value());
  send_raw("yield and then a lot more");  // 25 bytes, one read of 16
  send_raw("show\n");
  // Exactly two events: the unread rest of the long message posts nothing.
  EXPECT_EQ(proxy->wait_for(2), (std::vector<vimra::UserEvent>{10, 9}));
  EXPECT_TRUE(send_show_to_running(data_dir()));
  EXPECT_EQ(proxy->wait_for(3).size(), 3u);
}

TEST_F(ControlSocket, StaleFileAtTheSocketPathIsReplaced) {
  fs::path sock = *control_path(data_dir(), "sock");
  // The first round leaves a plain file at the path, the second the socket of the stopped
  // listener.
  for (bool stale_socket : {false, true}) {
    if (stale_socket) {
      stop_listener();
      // Otherwise the next server thread would find the flag still set and serve nothing.
      stop_ = false;
    } else {
      std::ofstream(sock) << "stale";
    }
    auto proxy = install_sink();
    start_listener();
    EXPECT_TRUE(send_show_to_running(data_dir()));
    EXPECT_EQ(proxy->wait_for(1), std::vector<vimra::UserEvent>{9});
  }
}

TEST_F(ControlSocket, BindFailureLeavesNoListenerAndShowFails) {
  // The 90-character folder, the 64-digit name and ".sock" make 159 characters already, more than
  // the 108 bytes a Unix socket address has for its path on Linux.
  setenv("XDG_RUNTIME_DIR", (runtime() / std::string(90, 'r')).c_str(), 1);
  bind_control_socket(data_dir());
  EXPECT_FALSE(take_pending_control_listener().has_value());
  EXPECT_FALSE(send_show_to_running(data_dir()));
  auto conn = control_connect(*control_path(data_dir(), "sock"));
  ASSERT_FALSE(conn.has_value());
  EXPECT_EQ(conn.error(), "socket path too long for a socket address");
}

TEST_F(ControlSocket, HandoffAsksToYieldWaitsTenSecondsThenAsksToShow) {
  // The test keeps this lock to the end, so each attempt of the handoff to take it fails.
  auto held = acquire_instance_lock(data_dir());
  ASSERT_TRUE(held.has_value());
  auto proxy = install_sink();
  start_listener();
  base::ManualClock clock;
  Handoff h = hand_over_to_running(data_dir(), clock);
  EXPECT_EQ(h.outcome, Outcome::shown);
  EXPECT_FALSE(h.lock);
  // All pauses must be used up before the handoff settles for show.
  EXPECT_EQ(clock.slept(), kHandoffAttempts * kHandoffPause);
  EXPECT_EQ(proxy->wait_for(2), (std::vector<vimra::UserEvent>{10, 9}));
}

TEST_F(ControlSocket, HandoffWithoutASocketIsRefusedAtOnce) {
  // The lock is held but nobody listens, so there is no one to ask and no reason to wait.
  auto held = acquire_instance_lock(data_dir());
  ASSERT_TRUE(held.has_value());
  base::ManualClock clock;
  Handoff h = hand_over_to_running(data_dir(), clock);
  EXPECT_EQ(h.outcome, Outcome::refused);
  EXPECT_EQ(clock.slept(), std::chrono::nanoseconds(0));
}

TEST_F(ControlSocket, HandoffBeforeTheLoopRunsStillShows) {
  auto held = acquire_instance_lock(data_dir());
  ASSERT_TRUE(held.has_value());
  start_listener();  // no event sink yet: both commands are read and dropped
  base::ManualClock clock;
  // The outcome shown means the command was delivered, not that anything acted on it.
  EXPECT_EQ(hand_over_to_running(data_dir(), clock).outcome, Outcome::shown);
}

// A clock whose first sleep lasts until the running instance has let go.
class YieldingClock final : public base::Clock {
 public:
  explicit YieldingClock(std::atomic<bool>& released) : released_(released) {}
  Monotonic monotonic_now() override { return inner_.monotonic_now(); }
  Wall wall_now() override { return inner_.wall_now(); }
  // Waiting for released_ here makes the attempt after the first pause find the lock free,
  // whatever the thread timing, so the test can expect exactly one sleep.
  void sleep_for(std::chrono::nanoseconds d) override {
    ++sleeps;
    while (!released_) std::this_thread::yield();
    inner_.sleep_for(d);
  }
  int sleeps = 0;

 private:
  std::atomic<bool>& released_;
  base::ManualClock inner_;
};

TEST_F(ControlSocket, HandoffTakesTheLockOverFromAYieldingInstance) {
  auto held = acquire_instance_lock(data_dir());
  ASSERT_TRUE(held.has_value());
  bind_control_socket(data_dir());
  auto listener = take_pending_control_listener();
  ASSERT_TRUE(listener.has_value());
  std::atomic<bool> released{false};
  // Plays the running instance: it accepts one connection and gives up the lock if asked to yield.
  std::thread resident([&] {
    base::UniqueFd conn(::accept4(listener->get(), nullptr, nullptr, SOCK_CLOEXEC));
    char buf[16] = {};
    ssize_t n = ::recv(conn.get(), buf, sizeof buf, 0);
    if (n >= 5 && std::string_view(buf, 5) == "yield") held->reset();
    // Set whatever arrived, so that the clock cannot spin forever.
    released = true;
  });
  YieldingClock clock(released);
  Handoff h = hand_over_to_running(data_dir(), clock);
  resident.join();
  EXPECT_EQ(h.outcome, Outcome::took_lock);
  EXPECT_TRUE(h.lock);
  EXPECT_EQ(clock.sleeps, 1);
  // The lock is still held through h, so a third attempt is refused.
  EXPECT_FALSE(acquire_instance_lock(data_dir()).has_value());
}

}  // namespace
}  // namespace qorvat::platform
