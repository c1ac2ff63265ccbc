#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <thread>

#include "base/testing/eventually.hpp"
#include "app_testing.hpp"
#include "platform_testing.hpp"
#include "qorvat/startup/event_loop.hpp"
#include "qorvat/platform/presence.hpp"
#include "vimra/fake_shell.hpp"

namespace qorvat::startup {
namespace {

using ui::QorvatApp;

std::unique_ptr<QorvatApp> make_app(bool resident, bool background) {
  ui::StartupFlags flags;
  flags.resident = resident;
  flags.launched_background = background;
  // Keys already present: init derives none.
  return std::make_unique<QorvatApp>(qorvat::testing::services_with_keys(base::system_clock()), flags,
                                     qorvat::app::spawn_job_worker("test-seal"), qorvat::app::spawn_job_worker("test-braid"));
}

class EventLoopGlue : public qorvat::testing::RuntimeSandbox {};

// Stands in for the program's way out: counts the quits and ends the loop, so
// that the test process lives on.
struct RecordedExits {
  int count = 0;
  vimra::host::ExitProcess seam() {
    return [this](vimra::ActiveLoop& loop) {
      ++count;
      loop.exit();
    };
  }
};

// Kept first in this file: the wake hook can be set once per process.
TEST_F(EventLoopGlue, WiresTheControlSocketProxyAndWakeHookIntoTheLoop) {
  platform::window_visible = false;
  auto app = make_app(/*resident=*/true, /*background=*/true);
  platform::bind_control_socket(data_dir());

  vimra::FakeEventLoop* fake = nullptr;
  EventLoopFactory factory = [&]() -> std::expected<std::unique_ptr<vimra::EventLoop>, vimra::ShellError> {
    auto loop = std::make_unique<vimra::FakeEventLoop>(/*stop_when_idle=*/false);
    fake = loop.get();
    return loop;
  };
  bool woke = false;
  std::thread second_launch([&] {
    // The window exists once the host has run; by then commands are taken.
    while (fake == nullptr || fake->windows().empty()) std::this_thread::yield();
    woke = wake_ui();
    EXPECT_TRUE(platform::send_show_to_running(data_dir()));
    while (!platform::window_visible) std::this_thread::yield();
    fake->post(vimra::QuitRequested{});
  });
  RecordedExits exits;
  EventLoopOutcome out = run_event_loop(std::move(app), factory, exits.seam());
  second_launch.join();
  // The termination request took the close path and the way out.
  EXPECT_EQ(exits.count, 1);

  ASSERT_TRUE(out.app);
  EXPECT_TRUE(out.result.has_value());
  EXPECT_TRUE(woke);
  EXPECT_TRUE(out.app->tray_notice_logged);
  ASSERT_TRUE(out.app->event_proxy);
  EXPECT_FALSE(out.app->event_proxy->send_event(9));  // the loop has ended
  EXPECT_FALSE(wake_ui());
  EXPECT_FALSE(set_ui_wake_hook([] { return true; }));
  EXPECT_FALSE(platform::take_pending_control_listener().has_value());
}

TEST_F(EventLoopGlue, TrayNoticeOnlyForAResidentApplication) {
  for (bool resident : {false, true}) {
    auto factory = [] { return std::expected<std::unique_ptr<vimra::EventLoop>, vimra::ShellError>(
                            std::make_unique<vimra::FakeEventLoop>()); };
    EventLoopOutcome out = run_event_loop(make_app(resident, false), factory);
    EXPECT_EQ(out.app->tray_notice_logged, resident);
  }
}

TEST_F(EventLoopGlue, LoopCreationFailureHandsTheStateBackUntouched) {
  auto app = make_app(true, false);
  QorvatApp* before = app.get();
  EventLoopOutcome out = run_event_loop(std::move(app), [] {
    return std::expected<std::unique_ptr<vimra::EventLoop>, vimra::ShellError>(
        std::unexpected(vimra::ShellError{vimra::ShellError::Kind::no_display, "no window system"}));
  });
  EXPECT_EQ(out.app.get(), before);
  ASSERT_FALSE(out.result.has_value());
  EXPECT_EQ(out.result.error().text, "no window system");
  EXPECT_FALSE(out.app->event_proxy);
  EXPECT_FALSE(out.app->tray_notice_logged);
}

// The real shell: a hidden resident window surfaces on "show"; a second loop in
// the same process cannot be made.
TEST_F(EventLoopGlue, SdlLoopSurfacesTheHiddenWindowAndRunsOncePerProcess) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  platform::window_visible = false;
  platform::bind_control_socket(data_dir());
  std::thread second_launch([&] {
    // Commands sent before the loop takes them are dropped: repeat until seen.
    EXPECT_TRUE(base::testing::eventually([&] {
      if (platform::window_visible) return true;
      platform::send_show_to_running(data_dir());
      return false;
    }));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  RecordedExits exits;
  EventLoopOutcome out = run_event_loop(make_app(true, true), exits.seam());
  second_launch.join();
  EXPECT_EQ(exits.count, 1);
  EXPECT_TRUE(out.result.has_value()) << out.result.error().text;
  ASSERT_TRUE(out.app);

  QorvatApp* before = out.app.get();
  EventLoopOutcome again = run_event_loop(std::move(out.app), exits.seam());
  EXPECT_FALSE(again.result.has_value());
  EXPECT_EQ(again.app.get(), before);
  unsetenv("SDL_VIDEODRIVER");
}

TEST(JobWorker, RunsJobsInOrderAndFinishesThemBeforeItIsDropped) {
  std::vector<int> done;
  {
    qorvat::app::JobWorker w = qorvat::app::spawn_job_worker("test-jobs");
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(w.post([&done, i] { done.push_back(i); }));
  }
  ASSERT_EQ(done.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(done[i], i);
}

TEST(QorvatApp, CloseHidesOnlyAResidentWindowAndAnExplicitQuitDrainsTheWorkers) {
  struct Case {
    bool resident;
    bool quit_requested;
    bool shift_held;
    bool stays;
  } cases[] = {
      {true, false, false, true},
      {true, true, false, false},
      {true, false, true, false},
      {false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.resident << c.quit_requested << c.shift_held);
    platform::window_visible = true;
    auto app = make_app(c.resident, false);
    std::atomic<int> done = 0;
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(app->seal_worker.post([&] { ++done; }));
    app->quit_requested = c.quit_requested;
    app->shift_held = c.shift_held;
    EXPECT_EQ(app->on_close(), c.stays);
    EXPECT_FALSE(app->quit_requested);
    EXPECT_EQ(platform::window_visible, c.stays ? false : true);
    if (!c.stays) {
      // The close path let the queued job finish and ended the workers.
      EXPECT_EQ(done.load(), 100);
      EXPECT_FALSE(app->seal_worker.post([] {}));
      EXPECT_FALSE(app->braid_worker.post([] {}));
    }
  }
  platform::window_visible = true;
}

TEST(QorvatApp, StartsHiddenOnlyWhenLaunchedInTheBackground) {
  EXPECT_TRUE(make_app(true, true)->start_hidden);
  EXPECT_FALSE(make_app(true, false)->start_hidden);
}

}  // namespace
}  // namespace qorvat::startup
