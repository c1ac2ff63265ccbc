#pragma once
// The window host: the handler of the window shell's loop. It owns the
// program's surfaces and keeps, inside them, its own window rectangle that it
// places, moves, resizes, maximises and zooms; it turns every shell event into
// calls of the application's hooks, resolves the pointer through the chrome
// layer's hit mask, and paints the frames. Everything runs on the UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "vimra/host/chrome_event.hpp"
#include "vimra/host/chrome_widget.hpp"
#include "vimra/host/highlights.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/host/key_event.hpp"
#include "vimra/host/viewport.hpp"
#include "vimra/paint/pixel_rect.hpp"
#include "vimra/window_shell.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace vimra::host {

// User events that surface the window: a later launch asked the running one to
// show itself or to yield. Lower codes only wake the loop.
inline constexpr UserEvent kShowEvent = 9;
inline constexpr UserEvent kYieldEvent = 10;

// What a hook asks the host to do next: the code in the low byte, the resize
// edge of code 3 in bits 8 to 15, the monitor offset of code 9 in bits 32 to 63.
using HostRequest = std::uint64_t;
namespace request {
inline constexpr HostRequest kNothing = 0;
inline constexpr HostRequest kHandled = 1;
inline constexpr HostRequest kBeginMove = 2;  // ignored while maximised
inline constexpr HostRequest kBeginResize = 3;
inline constexpr HostRequest kClose = 4;
inline constexpr HostRequest kMaximise = 5;  // or restore when maximised
inline constexpr HostRequest kMinimise = 6;
inline constexpr HostRequest kShowLogged = 7;
inline constexpr HostRequest kShow = 8;
inline constexpr HostRequest kMoveToMonitor = 9;
}  // namespace request

constexpr HostRequest resize_request(ResizeZone edge) noexcept {
  return request::kBeginResize | static_cast<HostRequest>(edge) << 8;
}
constexpr HostRequest monitor_request(std::int32_t offset) noexcept {
  return request::kMoveToMonitor | static_cast<HostRequest>(static_cast<std::uint32_t>(offset)) << 32;
}
constexpr std::uint8_t request_code(HostRequest r) noexcept { return static_cast<std::uint8_t>(r); }
constexpr ResizeZone request_edge(HostRequest r) noexcept {
  return static_cast<ResizeZone>(static_cast<std::uint8_t>(r >> 8));
}
constexpr std::int32_t request_monitor_offset(HostRequest r) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(r >> 32));
}

// The record handed to every hook.
struct HostCtx {
  Viewport viewport;
  paint::PixelRect clip;  // what the hook may paint
  std::span<std::uint8_t> mask_plane;
  Window* window = nullptr;  // the home surface's window
  std::int32_t offset_x = 0;  // window position minus the home surface's origin
  std::int32_t offset_y = 0;
  text::TextRenderer* text = nullptr;
  paint::PixelRect* damage = nullptr;
  float pointer_x = 0;  // window coordinates
  float pointer_y = 0;
  HitId pressed_id = kNoHit;
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool super_key = false;
  bool maximised = false;

  // One flag per byte, as the widgets take them.
  Modifiers modifiers() const noexcept;
};

// A scroll blit: the region of the framebuffer moves by dy rows (positive down)
// and only the uncovered band, with the widgets' damage, is repainted.
struct ScrollRequest {
  paint::PixelRect region;
  std::int32_t dy = 0;
  paint::PixelRect band;
};

struct GeometryRequest {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What the host needs of the application: its hooks, and the few fields of its
// state that the host reads and writes directly.
class Application {
 public:
  virtual ~Application() = default;

  // Once, when the window has opened.
  virtual void init(HostCtx& ctx) = 0;
  // Once per pass of the loop; true asks for a redraw.
  virtual bool tick(HostCtx& ctx) = 0;
  // The instant the loop should wake at next, if any.
  virtual std::optional<base::Clock::Monotonic> next_wake() = 0;
  // A click on the widget `id`.
  virtual HostRequest dispatch_action(HitId id, Modifiers modifiers, HostCtx& ctx) = 0;
  // The application's form of a window event, or none.
  virtual std::optional<ChromeEvent> convert_window_event(const WindowEvent& event,
                                                          const HostCtx& ctx) = 0;
  // Every window event the host does not consume itself.
  virtual HostRequest on_chrome_event(const ChromeEvent& event, HostCtx& ctx) = 0;
  // The user closed the window: true keeps running with the window hidden; false
  // quits, after the application's close path has run.
  virtual bool on_close() = 0;
  // The system asks the program to end: the application's close path, always a quit.
  virtual void on_terminate() = 0;
  // The user has moved or resized the window.
  virtual void on_window_geometry(std::int32_t x, std::int32_t y, std::uint32_t width,
                                  std::uint32_t height) = 0;
  // At least one surface has the keyboard focus, or none has any more.
  virtual void on_focus(bool focused) = 0;
  // After every change of the window size or zoom.
  virtual void on_viewport_changed(HostCtx& ctx) = 0;
  // A zoom step by `ratio` about the anchor (window coordinates).
  virtual void rescale_for_zoom(HostCtx& ctx, float ratio, float anchor_x, float anchor_y) = 0;
  // The cursor code for (x, y), window coordinates.
  virtual CursorCode cursor_at(HostCtx& ctx, float x, float y) = 0;
  // Paints the ctx's clip rectangle of the frame (canvas form) front to back,
  // growing the ctx's damage, and writes the ctx's mask plane.
  virtual void render(std::span<std::uint32_t> pixels, HostCtx& ctx) = 0;
  // A later launch asked to see the window; the host shows it next.
  virtual void on_surfaced() {}
  // The part of the framebuffer that changed since the last frame, asked before
  // every frame that is not forced; it may also set scroll_request. Without a
  // report of its own the application repaints the whole viewport.
  virtual paint::PixelRect frame_damage(std::uint32_t width, std::uint32_t height) {
    return {0, 0, width, height};
  }
  // The highlights of the widgets on screen for a canvas of width × height:
  // fills both tables, sized to the id counter + 1. Without highlights of its
  // own the application leaves them empty.
  virtual void highlight_tables(std::uint32_t width, std::uint32_t height, HighlightTables& tables) {
    (void)width, (void)height;
    tables.reset(0);
  }

  bool start_hidden = false;
  // The zoom the settings ask for; the host applies it and writes the applied
  // value into zoom_setting.
  std::optional<float> pending_zoom;
  float zoom_setting = 1.0f;
  // A window rectangle the settings ask for.
  std::optional<GeometryRequest> pending_geometry;
  // A redraw is pending; the render clears it.
  bool needs_redraw = false;
  // The scroll blit of the next frame; the render clears it.
  std::optional<ScrollRequest> scroll_request;
  // Zoom steps go to the open image viewer instead of the interface.
  bool image_viewer_open = false;
  std::optional<ChromeLayer> chrome;
};

// A display as the host places windows on it. Containment and nearness use the
// rectangle; the placement target is the work area when it is at least 2 × 2.
struct MonitorEntry {
  DesktopRect work_area;
  DesktopRect rect;
  std::string name;

  DesktopRect placement_target() const noexcept;
};

// The buffer the frame of a surface is presented from.
struct FramePresenter {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  bool sized = false;
};

struct InputRegion {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const InputRegion&, const InputRegion&) = default;
};
inline constexpr InputRegion kUnsetInputRegion{INT32_MIN, INT32_MIN, 0, 0};

struct SurfaceEntry {
  std::vector<std::uint32_t> pixels;  // backing, display form
  std::shared_ptr<Window> window;
  std::int32_t origin_x = 0;
  std::int32_t origin_y = 0;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  double scale_factor = 1.0;
  double ratio = 1.0;  // pixels per desktop unit
  DesktopRect work_area{0, 0, 1, 1};
  FramePresenter presenter;
  InputRegion input_region = kUnsetInputRegion;
  bool ready = false;
  bool blank = false;
  bool focused = false;
  bool woke = false;
  // The window shows the backing as it stands, so a frame that changed part of
  // it presents only that part.
  bool shows_backing = false;

  DesktopRect rect() const noexcept { return {origin_x, origin_y, width, height}; }
};

// The application painted once more at a scale factor other than the home
// surface's, for the surfaces of that scale.
struct ScaleRender {
  std::vector<std::uint32_t> pixels;  // canvas form
  std::vector<std::uint8_t> mask;
  double scale = 1.0;
  Viewport viewport;
};

// What the frames cost; the times and painted_damage are those of the last
// frame in which something was painted.
struct FrameStats {
  std::uint64_t frames = 0;
  std::uint64_t painted_frames = 0;
  float app_secs = 0;
  float fill_secs = 0;      // backing sizing and clearing, all surfaces
  float finalize_secs = 0;  // composites, all surfaces
  float shadow_secs = 0;
  float painted_damage = 0;  // frame rectangle over framebuffer area
  float damage = 0;          // the same for the last frame
};

// Ends the process with status 0 once the application's close path has run. The
// program's seam flushes the log and exits at once; a test's records the call
// (and may end the loop).
using ExitProcess = std::function<void(ActiveLoop& loop)>;

class Host final : public ShellHandler {
 public:
  Host(Application& app, base::Clock& clock, ExitProcess exit_process);
  ~Host() override;

  void handle_event(ActiveLoop& loop, const ShellEvent& event) override;

  // Drops the surfaces' windows; the loop must not deliver events afterwards.
  void release_windows() { surfaces_.clear(); }

  // A further surface of `rect` with its window, not ready until its first
  // resize: several surfaces exist only in tests on this platform.
  void add_surface(std::unique_ptr<Window> window, DesktopRect rect, double scale_factor = 1.0);

  const std::vector<SurfaceEntry>& surfaces() const { return surfaces_; }
  // Backing pixels per desktop unit of surface i, where the shell reports a
  // density other than 1.
  void set_surface_ratio(std::size_t i, double ratio) { surfaces_.at(i).ratio = ratio; }
  const std::vector<MonitorEntry>& monitors() const { return monitors_; }
  DesktopRect window_rect() const { return window_; }
  const Viewport& viewport() const { return viewport_; }
  std::size_t home() const { return home_; }
  bool maximised() const { return maximised_; }
  bool moving() const { return moving_; }
  bool move_armed() const { return move_armed_; }
  bool resizing() const { return resizing_; }
  bool full_redraw() const { return full_redraw_; }
  std::uint8_t extra_redraws() const { return extra_redraws_; }
  HitId pressed_id() const { return pressed_id_; }
  std::uint32_t modifier_bits() const { return modifiers_; }
  std::pair<std::uint32_t, std::uint32_t> saved_size() const { return {saved_w_, saved_h_}; }
  std::span<const std::uint32_t> framebuffer() const { return framebuffer_; }
  std::span<const std::uint8_t> mask_plane() const { return mask_plane_; }
  bool has_text_renderer() const { return text_ != nullptr; }
  bool exited() const { return exited_; }
  const FrameStats& frame_stats() const { return stats_; }
  const std::vector<ScaleRender>& scale_renders() const { return scale_renders_; }
  std::span<const std::uint8_t> highlight_memory() const { return highlight_memory_; }

  // The operations the other parts of the host use.
  void redraw();
  // The move fast path: the presented frame of the home surface rotated by the
  // window's move since the last composition, nothing repainted.
  void shift_window();
  // The one surface that holds `rect` wholly, if any.
  std::optional<std::size_t> rect_on_one_surface(DesktopRect rect) const;
  void apply_request(HostRequest request);
  void apply_app_requests();
  void choose_home_surface();
  void update_input_region(std::size_t surface);
  void update_surface_wake();
  void set_window_rect(DesktopRect rect);
  void adopt_home_scale();
  void apply_resize_drag();
  // Mode 0 resets the zoom to 1; mode 1 applies `step` wheel steps.
  void zoom_by(int mode, float step = 0.0f);
  void forward_chrome_event(const WindowEvent& event);
  void dispatch_click(HitId id);
  HitId hit_at_pointer() const;
  std::vector<std::size_t> surfaces_overlapping_window() const;
  MonitorEntry monitor_at_point(std::int32_t x, std::int32_t y) const;
  DesktopRect fit_rect_to_surfaces(DesktopRect rect) const;
  HostCtx make_ctx();

 private:
  void open(ActiveLoop& loop);
  void read_monitors(ActiveLoop& loop);
  void window_event(const WindowEvent& event);
  void user_event(UserEvent value);
  void about_to_wait(ActiveLoop& loop);
  void quit();
  void resized(std::size_t i, std::uint32_t w, std::uint32_t h);
  void moved(std::size_t i, std::int32_t x, std::int32_t y);
  void close_requested();
  void focused(std::size_t i, const WindowEvent& event, bool focused);
  void redraw_requested(std::size_t i);
  void scale_factor_changed(std::size_t i, double scale);
  void keyboard_input(const WindowEvent& event, const KeyEvent& key);
  void cursor_moved(std::size_t i, const WindowEvent& event, double px, double py);
  void mouse_wheel(const WindowEvent& event, const window_event::MouseWheel& wheel);
  void mouse_input(const WindowEvent& event, const window_event::MouseInput& input);
  void recompute_viewport();
  void reallocate_frame();
  void viewport_changed();
  void request_home_redraw();
  bool home_exists() const { return home_ < surfaces_.size(); }
  bool can_call_app() const { return home_exists() && text_ != nullptr; }
  std::size_t monitor_index_at(std::int32_t x, std::int32_t y) const;
  // Presents the backing, only the rectangles `damage` of it where the window
  // shows the rest already; false when the shell refused the frame.
  bool present(SurfaceEntry& surface, std::optional<std::span<const FrameRect>> damage = std::nullopt);
  // Presents a copy of the backing with `rect` (canvas coordinates) outlined.
  void present_outlined(SurfaceEntry& surface, const BackingView& view, const paint::PixelRect& rect);
  // After a frame the shell refused: it is dropped and the next one is whole.
  void frame_refused(const std::string& why);
  bool forced_by_switches();

  Application& app_;
  base::Clock& clock_;
  ExitProcess exit_process_;
  ActiveLoop* loop_ = nullptr;  // during handle_event
  bool exited_ = false;

  std::vector<SurfaceEntry> surfaces_;
  std::vector<MonitorEntry> monitors_;
  std::vector<std::uint32_t> framebuffer_;
  std::vector<std::uint8_t> mask_plane_;
  std::unique_ptr<text::TextRenderer> text_;
  std::uint32_t saved_w_ = 0, saved_h_ = 0;
  std::size_t home_ = 0;
  double scale_ = 1.0;
  Viewport viewport_;
  DesktopRect window_{0, 0, 1, 1};
  DesktopRect resize_start_;
  std::int32_t resize_pointer_x_ = 0, resize_pointer_y_ = 0;
  std::int32_t move_pointer_x_ = 0, move_pointer_y_ = 0, move_window_x_ = 0, move_window_y_ = 0;
  DesktopRect restore_;
  DesktopRect last_redrawn_;
  bool maximised_ = false;
  float pointer_x_ = 0, pointer_y_ = 0;
  std::uint32_t modifiers_ = 0;
  HitId pressed_id_ = kNoHit;
  bool resizing_ = false;
  bool move_armed_ = false;
  bool moving_ = false;
  bool any_focused_ = false;
  bool full_redraw_ = false;
  ResizeZone resize_edge_ = ResizeZone::none;
  std::uint8_t extra_redraws_ = 0;
  paint::PixelRect damage_;
  std::vector<std::uint8_t> highlight_memory_;
  HighlightTables highlight_tables_;
  std::vector<std::uint32_t> strip_;
  // The presented copy of a backing that carries the damage outline.
  std::vector<std::uint32_t> outlined_;
  std::vector<ScaleRender> scale_renders_;
  FrameStats stats_;
  std::array<std::uint8_t, 4> switch_memory_{};
  bool present_refused_ = false;
  // The home surface's rotation since its last composition, backing pixels.
  std::int64_t shift_px_ = 0, shift_py_ = 0;
  std::vector<std::uint32_t> shifted_;
};

}  // namespace vimra::host
