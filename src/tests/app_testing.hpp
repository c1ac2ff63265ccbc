#pragma once
// An application state as the host would hand it to init and the tick: a
// manual clock, keys already present (no derivation), a wake-up handle and a
// connectivity client that never reaches anything.

#include <chrono>
#include <memory>
#include <string>

#include "base/clock.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::testing {

class NullProxy final : public vimra::EventLoopProxy {
 public:
  bool send_event(vimra::UserEvent) override { return true; }
};

class StatusUnreachable final : public service_client::ZemkTransport {
 public:
  service_client::PostResult post(base::ByteView, std::chrono::milliseconds) override {
    return std::unexpected(service_client::TransportFailure{});
  }
  service_client::PostResult get(std::string_view, std::chrono::milliseconds) override {
    return std::unexpected(service_client::TransportFailure{});
  }
};

// Services over `vault` (null: none) on `clock`, holding an Ed25519 key.
inline std::shared_ptr<services::Services> services_with_keys(base::Clock& clock,
                                                              std::shared_ptr<yelb::DeviceVault> vault = nullptr) {
  auto s = std::make_shared<services::Services>(std::move(vault), clock);
  std::array<std::uint8_t, 32> seed{};
  seed.fill(0x3C);
  s->install_device_keys(zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(seed)));
  return s;
}

inline std::unique_ptr<ui::QorvatApp> make_test_app(std::shared_ptr<services::Services> services) {
  auto app = std::make_unique<ui::QorvatApp>(std::move(services), ui::StartupFlags{}, ui::spawn_job_worker("test-seal"),
                                             ui::spawn_job_worker("test-braid"));
  app->event_proxy = std::make_shared<NullProxy>();
  app->status_client = []() -> std::expected<std::unique_ptr<service_client::ZemkTransport>, std::string> {
    return std::make_unique<StatusUnreachable>();
  };
  return app;
}

}  // namespace qorvat::testing

#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "vimra/fake_shell.hpp"

namespace qorvat::testing {

// An application driven tick by tick on a manual clock, with a window that
// records redraw requests; the log is read back from the sandbox.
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
  static std::vector<std::string> lines_starting(std::string_view prefix) {
    logging::flush_log();
    std::vector<std::string> out;
    for (auto& t : logging::read_log_texts()) {
      if (t.starts_with(prefix)) out.push_back(t);
    }
    return out;
  }

  base::ManualClock clock;
  std::unique_ptr<ui::QorvatApp> app;
  vimra::FakeEventLoop loop;
  std::unique_ptr<vimra::Window> window;
  vimra::host::HostCtx ctx;
};

}  // namespace qorvat::testing
