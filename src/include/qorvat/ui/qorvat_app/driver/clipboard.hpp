#pragma once
// Copying a text to the system's clipboard through the window.

#include <string_view>

#include "vimra/host/app.hpp"

namespace qorvat::ui {

// Puts `text` on the clipboard; without a window or when the system refuses,
// the log says so ("clipboard: copy not wired on this platform yet"). Whether
// it was copied.
bool copy_to_clipboard(vimra::host::HostCtx& ctx, std::string_view text);

}  // namespace qorvat::ui
