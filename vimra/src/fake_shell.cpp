#include "vimra/fake_shell.hpp"

#include "base/fatal.hpp"

namespace vimra {

struct FakeEventLoop::Shared {
  mutable std::mutex mu;
  std::condition_variable cv;
  std::deque<ShellEvent> queue;
  bool alive = true;
  std::vector<std::shared_ptr<FakeWindowState>> windows;
};

namespace {

class FakeProxy final : public EventLoopProxy {
 public:
  explicit FakeProxy(std::shared_ptr<FakeEventLoop::Shared> shared) : shared_(std::move(shared)) {}
  bool send_event(UserEvent event) override {
    {
      std::lock_guard lock(shared_->mu);
      if (!shared_->alive) return false;
      shared_->queue.push_back(event);
    }
    shared_->cv.notify_all();
    return true;
  }

 private:
  std::shared_ptr<FakeEventLoop::Shared> shared_;
};

class FakeWindow final : public Window {
 public:
  explicit FakeWindow(std::shared_ptr<FakeWindowState> state) : state_(std::move(state)) {}
  void set_visible(bool visible) override { state_->visible = visible; }
  bool is_visible() const override { return state_->visible; }
  void focus() override { ++state_->focus_calls; }
  void request_redraw() override { state_->redraw_pending = true; }
  WindowSize size() const override { return state_->size; }
  std::expected<void, std::string> present(std::span<const std::uint32_t> pixels,
                                           WindowSize size) override {
    ++state_->presents;
    state_->last_frame.assign(pixels.begin(), pixels.end());
    state_->size = size;
    return {};
  }

 private:
  std::shared_ptr<FakeWindowState> state_;
};

}  // namespace

class FakeEventLoop::Active final : public ActiveLoop {
 public:
  explicit Active(Shared& shared) : shared_(shared) {}
  std::expected<std::unique_ptr<Window>, std::string> create_window(
      const WindowAttributes& attributes) override {
    auto state = std::make_shared<FakeWindowState>();
    state->attributes = attributes;
    state->visible = attributes.visible;
    state->size = attributes.size;
    {
      std::lock_guard lock(shared_.mu);
      shared_.windows.push_back(state);
    }
    return std::make_unique<FakeWindow>(state);
  }
  void exit() override { exit_ = true; }
  bool exiting() const { return exit_; }

 private:
  Shared& shared_;
  bool exit_ = false;
};

FakeEventLoop::FakeEventLoop(bool stop_when_idle)
    : shared_(std::make_shared<Shared>()), stop_when_idle_(stop_when_idle) {}

FakeEventLoop::~FakeEventLoop() {
  std::lock_guard lock(shared_->mu);
  shared_->alive = false;
}

std::shared_ptr<EventLoopProxy> FakeEventLoop::create_proxy() {
  return std::make_shared<FakeProxy>(shared_);
}

void FakeEventLoop::post(ShellEvent event) {
  {
    std::lock_guard lock(shared_->mu);
    shared_->queue.push_back(event);
  }
  shared_->cv.notify_all();
}

std::vector<std::shared_ptr<FakeWindowState>> FakeEventLoop::windows() const {
  std::lock_guard lock(shared_->mu);
  return shared_->windows;
}

std::expected<void, std::string> FakeEventLoop::run(ShellHandler& handler) {
  Active active(*shared_);
  handler.handle_event(active, Resumed{});
  while (!active.exiting()) {
    for (const auto& w : windows()) {
      if (active.exiting()) break;
      if (std::exchange(w->redraw_pending, false)) {
        handler.handle_event(active, WindowEvent{WindowEvent::Kind::redraw_requested});
      }
    }
    if (active.exiting()) break;
    std::unique_lock lock(shared_->mu);
    if (shared_->queue.empty() && stop_when_idle_) break;
    shared_->cv.wait(lock, [&] { return !shared_->queue.empty(); });
    ShellEvent next = shared_->queue.front();
    shared_->queue.pop_front();
    lock.unlock();
    handler.handle_event(active, next);
  }
  exited_ = active.exiting();
  std::lock_guard lock(shared_->mu);
  shared_->alive = false;
  return {};
}

}  // namespace vimra
