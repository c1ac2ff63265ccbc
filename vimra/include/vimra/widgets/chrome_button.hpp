#pragma once
// The four buttons of the window chrome (minimise, maximise, close and the
// fourth kind): keyboard-focusable controls whose keys the application turns
// into window actions. Their pressed and hovered flags are the application's.

#include <cstdint>

#include "vimra/host/hit.hpp"
#include "vimra/host/widget.hpp"

namespace vimra::widgets {

struct ChromeButton {
  host::HitId hit_id = host::kNoHit;
  std::uint8_t kind = 0;  // 0 to 3
  bool pressed = false;
  bool hovered = false;
};

// Enter or Space pressed on the button answers its kind's action code (kind 0
// → 6, 1 → 5, 2 → 4, 3 → 0); every other key, a release and an unknown kind
// answer kDeclined.
std::uint8_t chip_on_key(const ChromeButton& button, const host::KeyEvent& event) noexcept;

}  // namespace vimra::widgets
