#pragma once
// Everything the retained background layer's pixels are painted from. Two
// equal values paint the same pixels, so a whole frame whose inputs equal
// the ones the layer was last painted with keeps the layer as it is.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

struct BackgroundInputs {
  std::size_t width = 0, height = 0;
  // The fill's colour when tinted; none for the plain fill.
  std::optional<std::uint32_t> colour;
  // The orb, the logo and the waves are shown, the orb standing on `floor` when set.
  bool orb_screen = false;
  std::optional<float> floor;
  // The orb's picture: its pixels' address, their count and its size.
  const void* orb_pixels = nullptr;
  std::size_t orb_count = 0;
  std::uint32_t orb_width = 0, orb_height = 0;
  const vimra::text::TextRenderer* renderer = nullptr;

  friend bool operator==(const BackgroundInputs&, const BackgroundInputs&) = default;
};

}  // namespace qorvat::ui
