#pragma once
// The theme palette colours the application's widgets are built with (canvas
// form), and the dimming that derives a softer face from one of them.

#include <cstdint>

namespace qorvat::ui::theme {

// Link segments in message text; also the face of the link button.
inline constexpr std::uint32_t kLive = 0xFF4CFF01u;
// Hover and pressed faces of the add and blank buttons.
inline constexpr std::uint32_t kSoftButton = 0xFFD8D9A6u;
// The mark of a kept row; the dove button's face is derived from it.
inline constexpr std::uint32_t kMedia = 0xFF004BECu;

// Accent colours of a peer's link kind, best first: a LAN address, a Wi-Fi
// Direct group address, another reachable address, online without an address,
// offline.
inline constexpr std::uint32_t kLinkLan = 0xFFFF0000u;
inline constexpr std::uint32_t kLinkDirect = 0xFFC8FF01u;
inline constexpr std::uint32_t kLinkReachable = 0xFFFF00E4u;
inline constexpr std::uint32_t kLinkNoAddress = 0xFF004BECu;
inline constexpr std::uint32_t kLinkOffline = 0xFFFFFFFFu;
// The call screen's accent when the peer is not a contact.
inline constexpr std::uint32_t kDefaultCallColour = 0xFFABEBE5u;
// The chrome's accents when no contact or call gives it one: online, offline.
inline constexpr std::uint32_t kOnlineAccent = 0xFFBF1FBFu;
inline constexpr std::uint32_t kOfflineAccent = 0xFF1FBFBFu;

// Keeps `keep` of each displayed channel: on the canvas form each of red,
// green and blue c becomes round(255 − keep × (255 − c)) (f32, halves away from
// zero, kept in 0..255); alpha unchanged.
std::uint32_t near_black(std::uint32_t colour, float keep) noexcept;

// About 35 % of each displayed channel.
inline std::uint32_t dim_colour(std::uint32_t colour) noexcept { return near_black(colour, 0.35f); }

}  // namespace qorvat::ui::theme
