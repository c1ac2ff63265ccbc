#pragma once
// Shared pieces of the start-up and control socket tests.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "base/testing/sandbox.hpp"
#include "qorvat/platform/control_socket.hpp"
#include "vimra/window_shell.hpp"

namespace qorvat::testing {

// The sandbox with a short runtime folder: the sandbox's own is too deep for a
// socket address.
class RuntimeSandbox : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    char templ[] = "/tmp/qrt-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    runtime_ = templ;
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    platform::set_control_event_sink(nullptr);
    (void)platform::take_pending_control_listener();
    std::error_code ec;
    std::filesystem::remove_all(runtime_, ec);
    SandboxTest::TearDown();
  }
  const std::filesystem::path& runtime() const { return runtime_; }
  std::filesystem::path data_dir() const { return root() / "config" / "qorvat"; }

 private:
  std::filesystem::path runtime_;
};

// A proxy that records what is posted through it.
class RecordingProxy final : public vimra::EventLoopProxy {
 public:
  bool send_event(vimra::UserEvent event) override {
    {
      std::lock_guard lock(mu_);
      events_.push_back(event);
    }
    cv_.notify_all();
    return true;
  }
  // Waits (for another thread) until `n` events came; returns what came.
  std::vector<vimra::UserEvent> wait_for(std::size_t n) {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, std::chrono::seconds(20), [&] { return events_.size() >= n; });
    return events_;
  }
  // Waits without a limit (the test's own time-out holds) until `event` came
  // `n` times, for work whose length the machine decides.
  void wait_for_event(vimra::UserEvent event, std::size_t n) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event)) >= n; });
  }
  std::size_t count(vimra::UserEvent event) {
    std::lock_guard lock(mu_);
    return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event));
  }
  std::vector<vimra::UserEvent> events() {
    std::lock_guard lock(mu_);
    return events_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<vimra::UserEvent> events_;
};

}  // namespace qorvat::testing
