/*
 * Connects the loop's events to the application and its one window. Resumed creates the window and
 * starts the application; after that, user events drive ticks and window events drive closing,
 * focus and redraws. Drawing happens only in redraw, and the other paths merely request it.
 */
#include "vimra/host.hpp"

#include <algorithm>

#include "base/fatal.hpp"
#include "base/format.hpp"

namespace vimra {

void Host::handle_event(ActiveLoop& loop, const ShellEvent& event) {
  if (std::holds_alternative<Resumed>(event)) {
    resumed(loop);
  } else if (std::holds_alternative<QuitRequested>(event)) {
    // Ends the loop without asking the application, unlike a close request.
    loop.exit();
  } else if (const auto* w = std::get_if<WindowEvent>(&event)) {
    window_event(loop, *w);
  } else if (const auto* u = std::get_if<UserEvent>(&event)) {
    user_event(*u);
  }
}

void Host::resumed(ActiveLoop& loop) {
  // A repeated Resumed must not create a second window or run init again.
  if (window_) return;
  auto window = loop.create_window(app_.window_attributes());
  if (!window) base::fatal(base::format("window creation failed: {}", window.error()));
  window_ = std::move(*window);
  base::ensure(app_.has_event_proxy(), "the application's event proxy is set before init");
  app_.init();
  window_->request_redraw();
}

void Host::user_event(UserEvent event) {
  if ((event == kShowEvent || event == kYieldEvent) && window_) surface();
  // Every user event ticks, including those that surface the window.
  run_tick();
}

void Host::surface() {
  app_.visibility_changed(true);
  window_->set_visible(true);
  window_->focus();
  window_->request_redraw();
}

void Host::run_tick() {
  if (app_.tick() && window_) window_->request_redraw();
}

void Host::window_event(ActiveLoop& loop, const WindowEvent& event) {
  if (!window_) return;
  switch (event.kind) {
    case WindowEvent::Kind::close_requested:
      if (app_.close_requested(event.shift_held) == Application::CloseAction::quit) {
        loop.exit();
      } else {
        // The window is hidden, not destroyed, so surface can show it again.
        window_->set_visible(false);
        app_.visibility_changed(false);
      }
      break;
    case WindowEvent::Kind::redraw_requested:
      redraw();
      break;
    case WindowEvent::Kind::resized:
      window_->request_redraw();
      break;
    case WindowEvent::Kind::focused:
      app_.focus_changed(true);
      break;
    case WindowEvent::Kind::unfocused:
      app_.focus_changed(false);
      break;
  }
}

void Host::redraw() {
  WindowSize size = window_->size();
  if (size.width <= 0 || size.height <= 0) return;
  // Refilling every pixel keeps the previous frame from showing through. The casts come before the
  // product because 50000 * 50000 would overflow a 32-bit int.
  frame_.assign(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height),
                kBackground);
  app_.render(frame_, size);
  // A frame that cannot be shown is simply dropped; the next redraw tries again.
  (void)window_->present(frame_, size);
}

}  // namespace vimra
