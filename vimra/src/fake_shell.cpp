/*
 * Runs a ShellHandler against an event loop and windows that exist only in memory, for tests.
 * Events from post, post_to and the proxies enter one queue in Shared; run takes at most one per
 * pass, hands it to the handler, then delivers pending redraws and AboutToWait. The loop and its
 * proxies share ownership of Shared, whose mutex guards the queue, window list, displays and wake
 * instant. Each window records what it is told in a FakeWindowState that Shared also holds, so the
 * record outlives the window. Handlers run without the mutex held, because calls such as
 * wait_until lock it.
 */
#include "vimra/fake_shell.hpp"

#include <algorithm>

namespace vimra {

// An event as posted: a window event posted by window index names its window
// once that window exists.
struct PostedEvent {
  ShellEvent event;
  // Set by post_to alone; other events go out exactly as they were posted.
  std::optional<std::size_t> window_index;
};

struct FakeEventLoop::Shared {
  mutable std::mutex mu;
  std::condition_variable cv;
  std::deque<PostedEvent> queue;
  bool alive = true;
  std::vector<std::shared_ptr<FakeWindowState>> windows;
  std::vector<DisplayInfo> displays;
  std::optional<base::Clock::Monotonic> wake;
  int passes = 0;

  // An event for index 1 stays queued while only one window exists, and events posted after it may
  // overtake it.
  bool ready(const PostedEvent& p) const { return !p.window_index || *p.window_index < windows.size(); }
  // Whether an event can be delivered now; under the lock.
  bool due() const {
    return std::any_of(queue.begin(), queue.end(), [&](const PostedEvent& p) { return ready(p); }) ||
           std::any_of(windows.begin(), windows.end(), [](const auto& w) { return w->redraw_pending; });
  }
  // The first event that can be delivered, in posting order; under the lock.
  std::optional<ShellEvent> take_next() {
    const auto it = std::find_if(queue.begin(), queue.end(), [&](const PostedEvent& p) { return ready(p); });
    if (it == queue.end()) return std::nullopt;
    ShellEvent event = std::move(it->event);
    // Index 0 becomes id 1, the id make_window gave that window. std::get throws on any other
    // alternative, so an event with an index must hold a WindowEvent, as post_to ensures.
    if (it->window_index) std::get<WindowEvent>(event).window = windows[*it->window_index]->id;
    queue.erase(it);
    return event;
  }
};

namespace {

class FakeProxy final : public EventLoopProxy {
 public:
  explicit FakeProxy(std::shared_ptr<FakeEventLoop::Shared> shared) : shared_(std::move(shared)) {}
  bool send_event(UserEvent event) override {
    {
      // The check and the push share one lock, so nothing is accepted after run has marked the
      // loop as ended. Acceptance does not promise delivery: the loop may exit with events still
      // queued.
      std::lock_guard lock(shared_->mu);
      if (!shared_->alive) return false;
      shared_->queue.push_back({event, std::nullopt});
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
  WindowId id() const override { return state_->id; }
  void set_visible(bool visible) override { state_->visible = visible; }
  bool is_visible() const override { return state_->visible; }
  void set_outer_position(std::int32_t x, std::int32_t y) override {
    state_->outer_positions.emplace_back(x, y);
  }
  void set_topmost(bool topmost) override { state_->topmost_calls.push_back(topmost); }
  void minimize() override { state_->minimized = true; }
  void request_redraw() override { state_->redraw_pending = true; }
  DesktopRect bounds() const override { return state_->bounds; }
  void set_cursor_visible(bool visible) override { state_->cursor_visible = visible; }
  std::expected<void, std::string> set_clipboard_text(std::string_view text) override {
    if (state_->clipboard_refused) return std::unexpected(std::string("clipboard refused"));
    state_->clipboard = std::string(text);
    return {};
  }
  std::expected<void, std::string> open_address(std::string_view address) override {
    if (state_->open_refused) return std::unexpected(std::string("no browser"));
    state_->opened_addresses.emplace_back(address);
    return {};
  }
  void set_cursor(CursorIcon icon) override {
    state_->cursor = icon;
    ++state_->cursor_calls;
  }
  void set_input_region(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
    state_->input_region = DesktopRect{x, y, static_cast<std::uint32_t>(std::max(w, 0)),
                                       static_cast<std::uint32_t>(std::max(h, 0))};
  }
  std::expected<void, std::string> present(std::span<const std::uint32_t> pixels,
                                           WindowSize size) override {
    if (refused()) return std::unexpected(std::string("surface refused"));
    state_->last_frame.assign(pixels.begin(), pixels.end());
    state_->last_size = size;
    // An unset list marks a frame shown whole; present_damage with no rectangles leaves a set but
    // empty list.
    state_->last_damage.reset();
    return {};
  }
  std::expected<void, std::string> present_damage(std::span<const std::uint32_t> pixels, WindowSize size,
                                                  std::span<const FrameRect> damage) override {
    // Without a matching last frame there is nothing to patch. This comes before refused() so that
    // the fallback counts as one present, not two.
    if (state_->last_size != size || state_->last_frame.size() != pixels.size()) return present(pixels, size);
    if (refused()) return std::unexpected(std::string("surface refused"));
    const std::int64_t w = size.width, h = size.height;
    // Only the damaged pixels are copied, so a change the caller left out of `damage` stays
    // visible as old pixels in last_frame. Rectangles are cut to the frame in 64 bits, where x +
    // width cannot overflow: x = -3 and width = 5 copy columns 0 and 1. A negative width or height
    // copies nothing.
    for (const FrameRect& r : damage) {
      const std::int64_t x0 = std::clamp<std::int64_t>(r.x, 0, w), x1 = std::clamp<std::int64_t>(std::int64_t{r.x} + r.width, x0, w);
      const std::int64_t y0 = std::clamp<std::int64_t>(r.y, 0, h), y1 = std::clamp<std::int64_t>(std::int64_t{r.y} + r.height, y0, h);
      for (std::int64_t y = y0; y < y1; ++y)
        std::copy(pixels.begin() + y * w + x0, pixels.begin() + y * w + x1, state_->last_frame.begin() + y * w + x0);
    }
    state_->last_damage.emplace(damage.begin(), damage.end());
    return {};
  }

 private:
  // Counts a present; true when it is one the test asked to refuse.
  bool refused() {
    // Refused attempts count too. With refuse_presents at 2 the next two presents fail, the third
    // succeeds, and presents has grown by 3.
    ++state_->presents;
    if (state_->refuse_presents <= 0) return false;
    --state_->refuse_presents;
    return true;
  }

  std::shared_ptr<FakeWindowState> state_;
};

}  // namespace

// The handler's view of the loop for the length of one run. The exit flag has no lock, as it
// belongs to the thread that runs the handler.
class FakeEventLoop::Active final : public ActiveLoop {
 public:
  Active(FakeEventLoop& loop, Shared& shared) : loop_(loop), shared_(shared) {}
  std::expected<std::unique_ptr<Window>, std::string> create_window(
      const WindowAttributes& attributes) override {
    // make_window locks the mutex itself and the mutex is not recursive, so it has to return
    // before the guard below is taken.
    std::unique_ptr<Window> window = loop_.make_window(attributes);
    std::lock_guard lock(shared_.mu);
    // A surface covers the first display's usable area, as the SDL shell's do.
    if (!shared_.displays.empty()) {
      FakeWindowState& state = *shared_.windows.back();
      state.bounds = shared_.displays.front().usable;
      // Both events go to the front, ahead of anything already queued. As the second push lands
      // before the first, the handler sees Moved and then Resized.
      shared_.queue.push_front({WindowEvent{state.id, window_event::Resized{state.bounds.width, state.bounds.height}}, std::nullopt});
      shared_.queue.push_front({WindowEvent{state.id, window_event::Moved{state.bounds.x, state.bounds.y}}, std::nullopt});
    }
    return window;
  }
  std::vector<DisplayInfo> displays() const override {
    std::lock_guard lock(shared_.mu);
    return shared_.displays;
  }
  void wait_until(base::Clock::Monotonic instant) override {
    std::lock_guard lock(shared_.mu);
    // Recorded for wake_instant to report; run waits for events and does not look at this instant.
    shared_.wake = instant;
  }
  std::optional<base::Clock::Monotonic> wake_instant() const override {
    std::lock_guard lock(shared_.mu);
    return shared_.wake;
  }
  void exit() override { exit_ = true; }
  bool exiting() const { return exit_; }

 private:
  FakeEventLoop& loop_;
  Shared& shared_;
  bool exit_ = false;
};

FakeEventLoop::FakeEventLoop(bool stop_when_idle)
    : shared_(std::make_shared<Shared>()), stop_when_idle_(stop_when_idle) {}

FakeEventLoop::~FakeEventLoop() {
  // Proxies may outlive the loop; from here on their send_event returns false.
  std::lock_guard lock(shared_->mu);
  shared_->alive = false;
}

std::shared_ptr<EventLoopProxy> FakeEventLoop::create_proxy() {
  return std::make_shared<FakeProxy>(shared_);
}

// The shared state is held for the whole call: once the event is queued, the
// loop may take it, end and be destroyed before the notification goes out.
void FakeEventLoop::post(ShellEvent event) {
  const std::shared_ptr<Shared> shared = shared_;
  {
    std::lock_guard lock(shared->mu);
    // Unlike a proxy's send_event, this does not look at `alive`.
    shared->queue.push_back({std::move(event), std::nullopt});
  }
  shared->cv.notify_all();
}

void FakeEventLoop::post_to(std::size_t index, WindowEvent::Payload payload) {
  const std::shared_ptr<Shared> shared = shared_;
  {
    std::lock_guard lock(shared->mu);
    // The id 0 is a placeholder that take_next replaces once the window exists.
    shared->queue.push_back({WindowEvent{0, std::move(payload)}, index});
  }
  shared->cv.notify_all();
}

// Affects windows created later through ActiveLoop. It posts no DisplaysChanged, and existing
// windows keep their bounds.
void FakeEventLoop::set_displays(std::vector<DisplayInfo> displays) {
  std::lock_guard lock(shared_->mu);
  shared_->displays = std::move(displays);
}

std::unique_ptr<Window> FakeEventLoop::make_window(const WindowAttributes& attributes) {
  auto state = std::make_shared<FakeWindowState>();
  state->attributes = attributes;
  state->visible = attributes.visible;
  state->bounds = {attributes.x, attributes.y, static_cast<std::uint32_t>(std::max(attributes.size.width, 0)),
                   static_cast<std::uint32_t>(std::max(attributes.size.height, 0))};
  std::lock_guard lock(shared_->mu);
  state->id = shared_->windows.size() + 1;
  shared_->windows.push_back(state);
  return std::make_unique<FakeWindow>(state);
}

std::vector<std::shared_ptr<FakeWindowState>> FakeEventLoop::windows() const {
  std::lock_guard lock(shared_->mu);
  return shared_->windows;
}

std::optional<base::Clock::Monotonic> FakeEventLoop::wake_instant() const {
  std::lock_guard lock(shared_->mu);
  return shared_->wake;
}

int FakeEventLoop::passes() const {
  std::lock_guard lock(shared_->mu);
  return shared_->passes;
}

std::expected<void, std::string> FakeEventLoop::run(ShellHandler& handler) {
  Active active(*this, *shared_);
  handler.handle_event(active, Resumed{});
  // One event a pass, so that every event is followed by its redraws and the
  // pass's end, as a real loop that is woken by each event does.
  while (!active.exiting()) {
    handler.handle_event(active, NewEvents{});
    std::optional<ShellEvent> next;
    {
      std::unique_lock lock(shared_->mu);
      // The event leaves the queue under the lock but is handled after the lock is released, so
      // the handler may post or create windows.
      next = shared_->take_next();
    }
    if (next) handler.handle_event(active, *next);
    // windows() returns a copy, so a handler that creates a window cannot invalidate this
    // iteration; the new window's redraw waits for the next pass.
    for (const auto& w : windows()) {
      if (active.exiting()) break;
      // The flag is cleared before delivery, so a redraw requested while this one is handled
      // survives to the next pass.
      if (std::exchange(w->redraw_pending, false)) {
        handler.handle_event(active, WindowEvent{w->id, window_event::RedrawRequested{}});
      }
    }
    if (active.exiting()) break;
    handler.handle_event(active, AboutToWait{});
    std::unique_lock lock(shared_->mu);
    ++shared_->passes;
    if (shared_->due()) continue;
    if (stop_when_idle_) break;
    // The lock is held from the check above into the wait, so a post between the two cannot be
    // missed. The exit test covers a handler that called exit() during AboutToWait with nothing
    // queued, which would otherwise sleep here.
    shared_->cv.wait(lock, [&] { return shared_->due() || active.exiting(); });
  }
  // Tells a loop ended by exit() from one that stopped because it was idle.
  exited_ = active.exiting();
  std::lock_guard lock(shared_->mu);
  shared_->alive = false;
  return {};
}

}  // namespace vimra
