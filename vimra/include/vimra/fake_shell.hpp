#pragma once
// A window shell in memory, for tests: events are posted by hand or through
// proxies, windows only record what was done to them.

#include <condition_variable>
#include <deque>
#include <utility>
#include <memory>
#include <mutex>
#include <vector>

#include "vimra/window_shell.hpp"

namespace vimra {

struct FakeWindowState {
  WindowAttributes attributes;
  bool visible = false;
  bool redraw_pending = false;
  int focus_calls = 0;
  int presents = 0;
  WindowSize size;
  std::vector<std::uint32_t> last_frame;
};

class FakeEventLoop final : public EventLoop {
 public:
  // With `stop_when_idle`, run() returns as soon as no event is waiting;
  // otherwise it waits for more until the handler exits.
  explicit FakeEventLoop(bool stop_when_idle = true);
  ~FakeEventLoop() override;

  std::shared_ptr<EventLoopProxy> create_proxy() override;
  std::expected<void, std::string> run(ShellHandler& handler) override;

  // Queues an event from any thread.
  void post(ShellEvent event);
  // Every window made so far, in order (they outlive the windows themselves).
  std::vector<std::shared_ptr<FakeWindowState>> windows() const;
  bool exited() const { return exited_; }

  struct Shared;

 private:
  class Active;
  std::shared_ptr<Shared> shared_;
  bool stop_when_idle_;
  bool exited_ = false;
};

}  // namespace vimra
