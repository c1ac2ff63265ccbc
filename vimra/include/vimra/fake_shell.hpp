#pragma once
// A window shell in memory, for tests: events are posted by hand or through
// proxies, windows only record what was done to them. Like the SDL shell it
// makes each window the size of the first display's usable area (when there is
// a display) and reports that with a move and a resize.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "vimra/window_shell.hpp"

namespace vimra {

struct FakeWindowState {
  WindowId id = 0;
  WindowAttributes attributes;
  DesktopRect bounds;
  bool visible = false;
  bool redraw_pending = false;
  bool minimized = false;
  bool cursor_visible = true;
  // The clipboard's text, and whether a copy is refused.
  std::optional<std::string> clipboard;
  bool clipboard_refused = false;
  // The addresses handed to the browser, and whether opening one is refused.
  std::vector<std::string> opened_addresses;
  bool open_refused = false;
  std::optional<CursorIcon> cursor;
  int cursor_calls = 0;
  // Every set_topmost call in order.
  std::vector<bool> topmost_calls;
  std::vector<std::pair<std::int32_t, std::int32_t>> outer_positions;
  std::optional<DesktopRect> input_region;
  int presents = 0;
  // The next this many presents fail, as a surface the system refuses.
  int refuse_presents = 0;
  WindowSize last_size;
  // What the window shows: whole presents copy the frame, damage presents only
  // their rectangles of it.
  std::vector<std::uint32_t> last_frame;
  // The rectangles of the last present; none when it showed the whole frame.
  std::optional<std::vector<FrameRect>> last_damage;
};

class FakeEventLoop final : public EventLoop {
 public:
  // With `stop_when_idle`, run() returns as soon as no event is waiting and no
  // redraw is due; otherwise it waits for more until the handler exits.
  explicit FakeEventLoop(bool stop_when_idle = true);
  ~FakeEventLoop() override;

  std::shared_ptr<EventLoopProxy> create_proxy() override;
  std::expected<void, std::string> run(ShellHandler& handler) override;

  // Queues an event from any thread.
  void post(ShellEvent event);
  // Queues a window event for the window made `index`-th.
  void post_to(std::size_t index, WindowEvent::Payload payload);
  // The displays windows are placed on; set before run().
  void set_displays(std::vector<DisplayInfo> displays);
  // A window made outside a run, for a test that adds a surface itself; it is
  // not placed on a display.
  std::unique_ptr<Window> make_window(const WindowAttributes& attributes);
  // Every window made so far, in order (they outlive the windows themselves).
  std::vector<std::shared_ptr<FakeWindowState>> windows() const;
  // The instant the handler last asked the loop to wake at.
  std::optional<base::Clock::Monotonic> wake_instant() const;
  // Passes run so far (one AboutToWait each).
  int passes() const;
  bool exited() const { return exited_; }

  struct Shared;

 private:
  class Active;
  std::shared_ptr<Shared> shared_;
  bool stop_when_idle_;
  bool exited_ = false;
};

}  // namespace vimra
