#pragma once
// An application driven tick by tick on a manual clock, with a window that
// records redraw requests; the log is read back from the sandbox.

#include "app_doubles.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "vimra/fake_shell.hpp"

namespace qorvat::testing {

// The log's texts that start with `prefix`, once the buffer is flushed.
inline std::vector<std::string> log_lines_starting(std::string_view prefix) {
  logging::flush_log();
  std::vector<std::string> out;
  for (auto& t : logging::read_log_texts()) {
    if (t.starts_with(prefix)) out.push_back(t);
  }
  return out;
}

class TickTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    app = make_test_app(services_with_keys(clock));
    window = loop.make_window({});
    ctx.window = window.get();
    ctx.viewport = vimra::host::Viewport::of(800, 600, 1.0f);
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }

  bool tick() { return app->tick(ctx); }
  // The session of a test identity: seed 0x01.., binding 0x02.., handle hash 0x03...
  static ui::SessionRoots test_roots() {
    ui::SessionRoots roots;
    for (std::size_t i = 0; i < 3; ++i) {
      std::array<std::uint8_t, 32> part;
      part.fill(static_cast<std::uint8_t>(i + 1));
      roots.parts[i] = base::Secret<32>(part);
    }
    return roots;
  }
  void sign_in() { app->live_session = test_roots(); }
  // Whether the window was asked to redraw since the last call.
  bool redraw_asked() {
    auto state = loop.windows().back();
    const bool asked = state->redraw_pending;
    state->redraw_pending = false;
    return asked;
  }
  // Ticks every `every` until `total` has passed (a tick at 0 and at `total`).
  void tick_for(std::chrono::milliseconds every, std::chrono::milliseconds total) {
    for (std::chrono::milliseconds t{0};; t += every) {
      tick();
      if (t + every > total) break;
      clock.advance(every);
    }
  }
  static std::vector<std::string> lines_starting(std::string_view prefix) { return log_lines_starting(prefix); }

  base::ManualClock clock;
  std::unique_ptr<ui::QorvatApp> app;
  vimra::FakeEventLoop loop;
  std::unique_ptr<vimra::Window> window;
  vimra::host::HostCtx ctx;
};

}  // namespace qorvat::testing
