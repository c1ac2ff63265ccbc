#pragma once
// A premultiplied canvas colour under a canvas pixel, the form the field and
// the video frames composite with: a transparent pixel takes the colour as it
// is; otherwise each stored channel gains new · (256 − old alpha) / 256 and
// the alpha a · (256 − old alpha) / 256.

#include <cstdint>

namespace qorvat::ui::field {

inline std::uint32_t under_premultiplied(std::uint32_t old, std::uint32_t add) noexcept {
  if (old == 0) return add;
  const std::uint32_t room = 256 - (old >> 24);
  const auto part = [&](int shift) {
    const std::uint32_t v = ((old >> shift) & 0xFFu) + ((((add >> shift) & 0xFFu) * room) >> 8);
    return (v > 255 ? 255u : v) << shift;
  };
  return part(24) | part(16) | part(8) | part(0);
}

}  // namespace qorvat::ui::field
