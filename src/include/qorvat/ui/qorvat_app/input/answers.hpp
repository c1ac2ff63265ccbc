#pragma once
// What the input branches answer the host, and the two small steps they share.

#include <functional>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"

namespace qorvat::ui {

class QorvatApp;

// The event was taken (0), or nothing took it (1).
inline constexpr vimra::host::HostRequest kTaken = vimra::host::request::kNothing;
inline constexpr vimra::host::HostRequest kNotTaken = vimra::host::request::kHandled;

// Asks the host for a frame.
inline void ask_redraw(vimra::host::HostCtx& ctx) {
  if (ctx.window != nullptr) ctx.window->request_redraw();
}

// Runs an action another part of the program owns, when it is there.
inline void run_seam(QorvatApp& app, const std::function<void(QorvatApp&)>& seam) {
  if (seam) seam(app);
}

}  // namespace qorvat::ui
