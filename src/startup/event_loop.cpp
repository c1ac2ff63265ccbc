/*
 * Runs the app in an event loop and hands it back with the result if the loop returns. Before the
 * run, proxies to the loop go to the control socket, the wake hook and the app, so that other
 * threads can reach the UI. The wake hook is shared by the whole process and guarded by a mutex.
 */
#include "qorvat/startup/event_loop.hpp"

#include <unistd.h>

#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/clock.hpp"
#include "base/fatal.hpp"
#include "base/thread.hpp"
#include "logging/log.hpp"
#include "qorvat/platform/control_socket.hpp"
#include "vimra/host/app.hpp"
#include "vimra/sdl_shell.hpp"

namespace qorvat::startup {
namespace {

std::mutex g_wake_mu;
std::function<bool()> g_wake_hook;  // guarded by g_wake_mu

void start_control_listener() {
  auto listener = platform::take_pending_control_listener();
  if (!listener) return;
  // Thread creation reports failure by throwing; that ends the program here. The thread is
  // detached, so nothing joins it at shutdown.
  try {
    base::spawn_named("qorvat-control", [fd = std::move(*listener)]() mutable {
      platform::control_listener(std::move(fd));
    }).detach();
  } catch (const std::system_error&) {
    base::fatal("failed to spawn thread");
  }
}

}  // namespace

void exit_after_close() {
  // The flush must come first: _exit runs no destructors or atexit handlers that could still write
  // buffered lines.
  logging::flush_log();
  ::_exit(0);
}

bool set_ui_wake_hook(std::function<bool()> hook) {
  std::lock_guard lock(g_wake_mu);
  // The first hook stays for the life of the process; later ones are turned down.
  if (g_wake_hook) return false;
  g_wake_hook = std::move(hook);
  return true;
}

bool wake_ui() {
  std::function<bool()> hook;
  {
    std::lock_guard lock(g_wake_mu);
    // The hook is copied under the lock and called outside it, so a slow hook blocks nobody and
    // one that calls back into these functions cannot deadlock.
    hook = g_wake_hook;
  }
  return hook && hook();
}

EventLoopFactory sdl_event_loop_factory() {
  return [] {
    auto loop = vimra::create_sdl_event_loop();
    if (loop) {
      const std::string driver = vimra::sdl_video_driver();
      std::cerr << "qorvat: the window uses the \"" << driver << "\" video driver\n";
      logging::log_record(logging::Level::info, "WINDOW: video driver {}", {logging::LogValue::of_text(driver)});
    }
    return loop;
  };
}

EventLoopOutcome run_event_loop(std::unique_ptr<ui::QorvatApp> app, vimra::host::ExitProcess exit_process) {
  return run_event_loop(std::move(app), sdl_event_loop_factory(), std::move(exit_process));
}

EventLoopOutcome run_event_loop(std::unique_ptr<ui::QorvatApp> app, const EventLoopFactory& create,
                                vimra::host::ExitProcess exit_process) {
  if (!exit_process) exit_process = [](vimra::ActiveLoop&) { exit_after_close(); };
  auto loop = create();
  // Nothing has been wired yet, so the app goes back unchanged.
  if (!loop) return {std::move(app), std::unexpected(loop.error())};

  // The sink is set before the listener thread starts, so a command that arrives at once has
  // somewhere to go.
  platform::set_control_event_sink((*loop)->create_proxy());
  start_control_listener();
  if (app->resident && !app->tray_notice_logged) {
    logging::log_info(
        "TRAY: no backend for this platform \u2014 residency still works via relaunch-to-surface");
    app->tray_notice_logged = true;
  }
  set_ui_wake_hook([proxy = (*loop)->create_proxy()] { return proxy->send_event(ui::kWakeEvent); });
  app->set_event_proxy((*loop)->create_proxy());

  std::expected<void, std::string> ran;
  {
    // The host refers to the app, so this scope ends it before the app is moved out. Its windows
    // are released while the loop still exists.
    vimra::host::Host host(*app, base::system_clock(), std::move(exit_process));
    ran = (*loop)->run(host);
    host.release_windows();
  }
  // Destroys the loop inside the expected. Proxies held elsewhere outlive it, and sending through
  // them then returns false.
  loop->reset();
  if (!ran) return {std::move(app), std::unexpected(vimra::ShellError{vimra::ShellError::Kind::failed, ran.error()})};
  return {std::move(app), {}};
}

}  // namespace qorvat::startup
