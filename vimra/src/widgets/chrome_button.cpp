#include "vimra/widgets/chrome_button.hpp"

namespace vimra::widgets {

std::uint8_t chip_on_key(const ChromeButton& button, const host::KeyEvent& event) noexcept {
  // A release is declined like every widget declines it: the press already
  // acted, and a second action (maximise then restore) would undo it.
  if (event.released) return host::kDeclined;
  if (!event.is(host::NamedKey::enter) && !event.is(host::NamedKey::space)) return host::kDeclined;
  static constexpr std::uint8_t kActions[] = {6, 5, 4, 0};
  return button.kind < 4 ? kActions[button.kind] : host::kDeclined;
}

}  // namespace vimra::widgets
