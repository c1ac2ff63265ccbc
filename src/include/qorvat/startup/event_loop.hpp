#pragma once
// The bridge from start-up to the window shell: runs the process's one event loop
// with the GUI host around the application state, with the control socket and any
// thread able to post into it.

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "qorvat/app/lifecycle/census_probes.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "vimra/host/app.hpp"
#include "vimra/sdl_shell.hpp"
#include "vimra/window_shell.hpp"

namespace qorvat::startup {

using EventLoopFactory =
    std::function<std::expected<std::unique_ptr<vimra::EventLoop>, vimra::ShellError>()>;

struct EventLoopOutcome {
  std::unique_ptr<ui::QorvatApp> app;  // always handed back
  std::expected<void, vimra::ShellError> result;  // a failed run is Kind::failed
};

// The SDL event loop of the program's window; it says on standard error which
// video driver its window uses.
EventLoopFactory sdl_event_loop_factory();

// The program's way out once the application's close path has run: flushes the
// log and ends the process at once with status 0, so that no static destructor
// runs beside threads that are still alive.
[[noreturn]] void exit_after_close();

// Runs until the loop ends; a quit ends the process from inside the loop
// through `exit_process` (by default exit_after_close; tests record it). The
// SDL loop (the first form) says on standard error which video driver its
// window uses. Makes the loop's proxy the control socket's
// event sink, starts the control listener thread when a listener is parked, logs
// the one-time tray notice for a resident application, sets the wake hook and the
// application's event proxy. Fails without touching `app` when the loop cannot be
// created (a second loop in one process never can).
EventLoopOutcome run_event_loop(std::unique_ptr<ui::QorvatApp> app, vimra::host::ExitProcess exit_process = {});
EventLoopOutcome run_event_loop(std::unique_ptr<ui::QorvatApp> app, const EventLoopFactory& create,
                                vimra::host::ExitProcess exit_process = {});

// The process-wide wake hook, set once (later attempts are discarded: false).
bool set_ui_wake_hook(std::function<bool()> hook);
// Wakes the UI thread's loop; false when no hook is set or the loop has ended.
bool wake_ui();

}  // namespace qorvat::startup
