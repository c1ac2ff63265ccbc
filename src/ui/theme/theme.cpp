#include "qorvat/ui/theme/theme.hpp"

#include <algorithm>
#include <cmath>

namespace qorvat::ui::theme {

std::uint32_t near_black(std::uint32_t colour, float keep) noexcept {
  std::uint32_t out = colour & 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const float c = static_cast<float>((colour >> shift) & 0xFFu);
    const float v = std::clamp(std::round(255.0f - keep * (255.0f - c)), 0.0f, 255.0f);
    out |= static_cast<std::uint32_t>(v) << shift;
  }
  return out;
}

}  // namespace qorvat::ui::theme
