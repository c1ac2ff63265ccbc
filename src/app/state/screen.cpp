/*
 * Compares two screens by tag first, then by only the fields that count for that tag.
 */
#include "qorvat/app/state/screen.hpp"

namespace qorvat::app {

bool operator==(const Screen& a, const Screen& b) noexcept {
  if (a.tag != b.tag) return false;
  switch (a.tag) {
    case ScreenTag::launch:
      // Text counts only under Message; launches sharing another status are equal even when their
      // texts differ.
      return a.value == b.value && (a.value != static_cast<std::uint8_t>(LaunchStatus::Message) || a.text == b.text);
    case ScreenTag::settings:
    case ScreenTag::contact_panel:
    case ScreenTag::molecule_panel:
      return a.value == b.value;
    case ScreenTag::connected:
      return a.text == b.text;
    default:
      return true;
  }
}

}  // namespace qorvat::app
