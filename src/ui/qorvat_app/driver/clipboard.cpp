/*
 * Puts text on the clipboard through the host window; a missing window and a refused write both
 * end in the same info line and return false.
 */
#include "qorvat/ui/qorvat_app/driver/clipboard.hpp"

#include <string>

#include "logging/log.hpp"

namespace qorvat::ui {

bool copy_to_clipboard(vimra::host::HostCtx& ctx, std::string_view text) {
  if (ctx.window != nullptr) {
    const auto copied = ctx.window->set_clipboard_text(text);
    if (copied) return true;
    logging::log_record(logging::Level::debug, "clipboard: {}", {logging::LogValue::of_text(copied.error())});
  }
  logging::info("clipboard: copy not wired on this platform yet");
  return false;
}

}  // namespace qorvat::ui
