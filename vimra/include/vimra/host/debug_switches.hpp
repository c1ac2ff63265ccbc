#pragma once
// The nine process-wide debug switches: one byte each, all off at start,
// written by the application's debug chord and read by the frame pipeline and
// the application's render on the UI thread.

#include <cstdint>

namespace vimra::host {

enum class DebugSwitch : std::uint8_t {
  hitmask,         // canvas shown as the hit-mask view, no shadow
  skip_premult,    // composite scales colours by 256
  show_alpha,      // 0 off, 1 grayscale, 2 force-opaque
  skip_chrome,     // read by the application's render
  skip_controls,   // read by the application's render
  fps_strip,       // statistics strip
  damage_outline,  // frame rectangle outlined in the presented buffer
  screen_decay,    // incremental frames fade the backing first
  opaque_tint,     // partial composites tint their spans
};
inline constexpr std::uint8_t kDebugSwitchCount = 9;

std::uint8_t debug_switch(DebugSwitch s) noexcept;
void set_debug_switch(DebugSwitch s, std::uint8_t value) noexcept;
inline bool debug_on(DebugSwitch s) noexcept { return debug_switch(s) != 0; }

}  // namespace vimra::host
