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

// Keeps `keep` of each displayed channel: on the canvas form each of red,
// green and blue c becomes round(255 − keep × (255 − c)) (f32, halves away from
// zero, kept in 0..255); alpha unchanged.
std::uint32_t near_black(std::uint32_t colour, float keep) noexcept;

// About 35 % of each displayed channel.
inline std::uint32_t dim_colour(std::uint32_t colour) noexcept { return near_black(colour, 0.35f); }

}  // namespace qorvat::ui::theme
