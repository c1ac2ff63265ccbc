/*
 * Runs a Host against a fake event loop and checks what reaches the application and the window.
 * Events are queued on the loop first, then HostRun::go runs them through a Host that lives only
 * for that call. The loop and the application belong to HostRun, so their state can still be read
 * afterwards. Switches on RecordingApp must be set before go, because the window's attributes and
 * the event proxy are asked for during the run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vimra/fake_shell.hpp"
#include "vimra/host.hpp"

namespace vimra {
namespace {

// The public flags steer the answers given to the host; the counters and lists keep what it
// called, in order.
class RecordingApp final : public Application {
 public:
  bool start_hidden = false;
  bool resident = true;
  bool proxy_set = true;
  bool tick_changes = false;
  int inits = 0;
  int ticks = 0;
  std::vector<bool> visibility;
  std::vector<bool> focus;
  std::vector<bool> closes;

  WindowAttributes window_attributes() const override {
    WindowAttributes a;
    a.title = "Qorvat";
    a.visible = !start_hidden;
    // 8 by 4 makes the 32-pixel frame checked below.
    a.size = {8, 4};
    return a;
  }
  bool has_event_proxy() const override { return proxy_set; }
  void init() override { ++inits; }
  bool tick() override {
    ++ticks;
    return tick_changes;
  }
  CloseAction close_requested(bool explicit_quit) override {
    closes.push_back(explicit_quit);
    // Hiding needs both a resident application and a close that is no explicit quit; the other
    // three combinations quit.
    return resident && !explicit_quit ? CloseAction::hide : CloseAction::quit;
  }
  void visibility_changed(bool visible) override { visibility.push_back(visible); }
  void focus_changed(bool focused) override { focus.push_back(focused); }
  // Only the first pixel is painted, so the rest of the frame shows what the host put there
  // beforehand.
  void render(std::span<std::uint32_t> pixels, WindowSize) override { pixels[0] = 0xFF00FF00; }
};

struct HostRun {
  FakeEventLoop loop;
  RecordingApp app;

  void go() {
    Host host(app);
    // A failed ASSERT returns from go alone; the calling test carries on with its own checks.
    ASSERT_TRUE(loop.run(host).has_value());
  }
  // at(0) throws when no window was made, instead of reading past the list.
  FakeWindowState& window() { return *loop.windows().at(0); }
};

TEST(Host, FirstResumeMakesTheWindowThenInitsAndPaintsAFrame) {
  for (bool hidden : {false, true}) {
    HostRun r;
    r.app.start_hidden = hidden;
    r.go();
    ASSERT_EQ(r.loop.windows().size(), 1u);
    EXPECT_EQ(r.window().attributes.title, "Qorvat");
    EXPECT_EQ(r.window().visible, !hidden);
    EXPECT_EQ(r.app.inits, 1);
    EXPECT_EQ(r.window().presents, 1);
    ASSERT_EQ(r.window().last_frame.size(), 32u);
    EXPECT_EQ(r.window().last_frame[0], 0xFF00FF00u);  // the application's paint
    EXPECT_EQ(r.window().last_frame[31], Host::kBackground);
  }
}

TEST(Host, ShowAndYieldSurfaceTheWindowLowerCodesOnlyTick) {
  struct Case {
    UserEvent event;
    bool surfaces;
  } cases[] = {{kShowEvent, true}, {kYieldEvent, true}, {4, false}, {0, false}, {11, false}};
  for (const auto& c : cases) {
    HostRun r;
    r.app.start_hidden = true;
    r.loop.post(c.event);
    r.go();
    SCOPED_TRACE(static_cast<int>(c.event));
    EXPECT_EQ(r.window().visible, c.surfaces);
    EXPECT_EQ(r.window().focus_calls, c.surfaces ? 1 : 0);
    EXPECT_EQ(r.app.visibility, c.surfaces ? std::vector<bool>{true} : std::vector<bool>{});
    // The single event gives one tick whether or not it surfaces the window.
    EXPECT_EQ(r.app.ticks, 1);
    // The surfaced window is painted again.
    EXPECT_EQ(r.window().presents, c.surfaces ? 2 : 1);
  }
}

TEST(Host, ShowOnAVisibleWindowStillRaisesAndRedraws) {
  HostRun r;
  r.loop.post(kShowEvent);
  r.loop.post(kShowEvent);
  r.go();
  EXPECT_TRUE(r.window().visible);
  EXPECT_EQ(r.window().focus_calls, 2);
  // One frame from the first resume and one for each of the two shows: repeated shows are not
  // merged.
  EXPECT_EQ(r.window().presents, 3);
}

TEST(Host, ATickThatChangedSomethingRedraws) {
  HostRun r;
  r.app.tick_changes = true;
  r.loop.post(UserEvent{4});
  r.go();
  // The second frame comes from tick returning true; with false, the same code 4 leaves the count
  // at 1 in the test above.
  EXPECT_EQ(r.window().presents, 2);
}

TEST(Host, CloseHidesAResidentWindowAndQuitsOtherwise) {
  struct Case {
    bool resident, shift, quits;
  } cases[] = {{true, false, false}, {true, true, true}, {false, false, true}};
  for (const auto& c : cases) {
    HostRun r;
    r.app.resident = c.resident;
    WindowEvent close{WindowEvent::Kind::close_requested};
    close.shift_held = c.shift;
    r.loop.post(close);
    r.loop.post(kShowEvent);  // only reached when the loop goes on
    r.go();
    // Shift held at the close arrives as explicit_quit, which overrides residency.
    EXPECT_EQ(r.app.closes, std::vector<bool>{c.shift});
    EXPECT_EQ(r.loop.exited(), c.quits);
    if (!c.quits) {
      // Hidden by the close, back on the "show" that followed.
      EXPECT_EQ(r.app.visibility, (std::vector<bool>{false, true}));
      EXPECT_TRUE(r.window().visible);
    }
  }
}

TEST(Host, QuitRequestEndsTheLoopAndFocusIsReported) {
  HostRun r;
  r.loop.post(WindowEvent{WindowEvent::Kind::focused});
  r.loop.post(WindowEvent{WindowEvent::Kind::unfocused});
  r.loop.post(QuitRequested{});
  // Queued behind the quit, so it must not be handled: focus_calls stays 0.
  r.loop.post(kShowEvent);
  r.go();
  EXPECT_TRUE(r.loop.exited());
  EXPECT_EQ(r.app.focus, (std::vector<bool>{true, false}));
  EXPECT_EQ(r.window().focus_calls, 0);
}

TEST(Host, ProxySendsFailOnceTheLoopHasEnded) {
  HostRun r;
  // The proxy is made before the run and outlives it, so one object sees both the accepted and the
  // refused send.
  auto proxy = r.loop.create_proxy();
  EXPECT_TRUE(proxy->send_event(kShowEvent));
  r.go();
  EXPECT_EQ(r.window().focus_calls, 1);
  EXPECT_FALSE(proxy->send_event(kShowEvent));
}

TEST(HostDeathTest, InitWithoutEventProxyIsABrokenInvariant) {
  // The threadsafe style runs the test binary again for the child process instead of going on from
  // a plain fork, which matters once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        HostRun r;
        r.app.proxy_set = false;
        r.go();
      },
      "event proxy");
}

}  // namespace
}  // namespace vimra
