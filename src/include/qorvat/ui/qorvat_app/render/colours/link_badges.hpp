#pragma once
// The names and badge colours of a connection's link kind, and the faces of a
// selected choice pill.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace qorvat::ui {

// 0 LAN, 1 Wi-Fi Direct, 2 WAN, 3 relay, 4 none.
enum class LinkBadge : std::uint8_t { lan = 0, direct = 1, wan = 2, relay = 3, none = 4 };

// "LAN", "Direct", "WAN", "Relay" in the interface language; empty for none.
std::string link_kind_name(LinkBadge kind);

// The badge colour of a kind; none for `LinkBadge::none`.
std::optional<std::uint32_t> link_kind_badge_colour(LinkBadge kind);

// The face and rim of a selected pill when `option` is the current one.
inline constexpr std::pair<std::uint32_t, std::uint32_t> kSelectedPillColours{0xFFFFBFE2u, 0xFFFF6FBEu};
template <class T>
std::optional<std::pair<std::uint32_t, std::uint32_t>> selected_pill_colours(const T& option, const T& current) {
  if (option == current) return kSelectedPillColours;
  return std::nullopt;
}

}  // namespace qorvat::ui
