#pragma once
// The application state, owned by the UI thread and driven by the GUI host
// through its hooks.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "qorvat/app/app_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/app_widgets.hpp"
#include "qorvat/ui/qorvat_app/orb/orb.hpp"
#include "qorvat/ui/qorvat_app/settings/page_state.hpp"
#include "qorvat/ui/qorvat_app/chrome_notices.hpp"
#include "qorvat/ui/qorvat_app/compose/drafts.hpp"
#include "qorvat/ui/qorvat_app/driver/dispatch_state.hpp"
#include "qorvat/ui/qorvat_app/frame_state.hpp"
#include "qorvat/ui/qorvat_app/input/input_state.hpp"
#include "qorvat/ui/qorvat_app/launch/launch_screen_state.hpp"
#include "qorvat/ui/qorvat_app/live_labels.hpp"
#include "qorvat/ui/qorvat_app/log_viewer.hpp"
#include "qorvat/ui/qorvat_app/render/render_state.hpp"
#include "qorvat/ui/qorvat_app/screen_results.hpp"
#include "qorvat/ui/qorvat_app/tick_state.hpp"
#include "vimra/host/app.hpp"

namespace vimra {
class EventLoopProxy;
}

namespace qorvat::ui {

struct StartupFlags {
  bool resident = false;            // closing the window hides it
  bool launched_background = false;  // the window starts hidden
  bool unattended_reboot = false;    // the device flag of that name
};

// Where init takes the orb picture from: the program's own document unless a
// test hands another.
using OrbSource = std::function<std::expected<OrbImage, VisualDecodeError>()>;

// The object the GUI host drives: the application's own state (AppState, last,
// so that its workers and writers end before the screens' state) and what the
// screens keep beside it: widgets, render caches, input and hit state.
class QorvatApp final : public vimra::host::Application,
                        public AppWidgets,
                        public ScreenFields,
                        public MotionFields,
                        public LiveLabelFields,
                        public SettingsPageFields,
                        public ChromeNoticeFields,
                        public LogViewerFields,
                        public ScreenResultFields,
                        public FrameFields,
                        public LaunchScreenFields,
                        public InputFields,
                        public DispatchFields,
                        public RenderFields,
                        public AppState {
 public:
  // One redraw flag: the host's, which the application state also holds.
  using vimra::host::Application::needs_redraw;

  QorvatApp(ServicesHandle shared, StartupFlags flags, qorvat::app::JobWorker seal_worker, qorvat::app::JobWorker braid_worker);
  // Out of line, as the state's own.
  ~QorvatApp() override;

  // Wakes the UI thread's loop from other threads; set by the event-loop glue
  // before the host calls init(), through set_event_proxy.
  std::shared_ptr<vimra::EventLoopProxy> event_proxy;
  // Sets the proxy and the application state's wake that posts through it.
  void set_event_proxy(std::shared_ptr<vimra::EventLoopProxy> proxy);

  bool tray_notice_logged = false;
  // Shift at the latest window event: a close with it held quits.
  bool shift_held = false;
  // Shift+Escape: the close that follows quits instead of hiding the window.
  bool quit_requested = false;
  // What asked for the quit, for the exit line; empty for Shift with the close or Escape.
  std::string_view quit_cause;

  // The hit-mask view of the debug chord: the render paints every pixel in
  // the colour of its hit id (canvas form, one per id).
  bool hitmask_view = false;
  std::vector<std::uint32_t> hitmask_colours;
  // The decoded orb, kept to restore the chrome's backdrop from.
  std::optional<OrbImage> orb_image;
  OrbSource orb_source;

  // Moves the keyboard focus to `id` (none: no focus): every widget's focused
  // flag follows, a profile row left behind is committed, the caret blink
  // restarts. Re-focusing the focused widget, or clearing an absent focus,
  // changes nothing and answers whether `id` takes typed text; every other
  // call answers true.
  bool set_focus(std::optional<vimra::host::HitId> id);
  // Hands every widget the application holds to `visitor`.
  void visit_widgets(vimra::host::WidgetVisitor& visitor);

  void init(vimra::host::HostCtx& ctx) override;
  bool tick(vimra::host::HostCtx& ctx) override;
  std::optional<base::Clock::Monotonic> next_wake() override;
  vimra::host::HostRequest dispatch_action(vimra::host::HitId id, vimra::host::Modifiers modifiers,
                                           vimra::host::HostCtx& ctx) override;
  std::optional<vimra::host::ChromeEvent> convert_window_event(const vimra::WindowEvent& event,
                                                               const vimra::host::HostCtx& ctx) override;
  vimra::host::HostRequest on_chrome_event(const vimra::host::ChromeEvent& event,
                                           vimra::host::HostCtx& ctx) override;
  bool on_close() override;
  void on_terminate() override;
  void on_window_geometry(std::int32_t x, std::int32_t y, std::uint32_t width,
                          std::uint32_t height) override;
  void on_focus(bool focused) override;
  void on_viewport_changed(vimra::host::HostCtx& ctx) override;
  void rescale_for_zoom(vimra::host::HostCtx& ctx, float ratio, float anchor_x, float anchor_y) override;
  vimra::host::CursorCode cursor_at(vimra::host::HostCtx& ctx, float x, float y) override;
  void render(std::span<std::uint32_t> pixels, vimra::host::HostCtx& ctx) override;
  void on_surfaced() override;
  vimra::paint::PixelRect frame_damage(std::uint32_t width, std::uint32_t height) override;
  void highlight_tables(std::uint32_t width, std::uint32_t height, vimra::host::HighlightTables& tables) override;

 private:
  // The way out every quit takes: the poller is told to stop, the job workers
  // finish what they hold, then the log is flushed.
  void close_path();
};

}  // namespace qorvat::ui
