/*
 * A click, or a press of Enter or Space, flips the tick and advances a counter. Polling
 * take_change compares that counter with the last one seen, so two flips that cancel out still
 * report a change, once.
 */
#include "vimra/widgets/checkbox.hpp"

namespace vimra::widgets {

bool Checkbox::take_change() noexcept {
  if (change_count == seen_count) return false;
  seen_count = change_count;
  return true;
}

std::uint8_t Checkbox::on_click(float, float, host::Modifiers) {
  ticked = !ticked;
  ++change_count;
  return host::kUsed;
}

std::uint8_t Checkbox::on_key(const host::KeyEvent& event, host::Modifiers, text::TextRenderer&) {
  if (event.released || !(event.is(host::NamedKey::enter) || event.is(host::NamedKey::space))) {
    return host::kDeclined;
  }
  ticked = !ticked;
  ++change_count;
  return host::kUsed;
}


}  // namespace vimra::widgets
