// The viewer's thumbnail: the picture shrunk so that its longer side is at
// most 512 pixels, each pixel taken from the top-left of its cell.

#include <algorithm>

#include "qorvat/ui/qorvat_app/image_viewer.hpp"

namespace qorvat::ui {

ViewerPicture downscale_to_512(std::span<const std::uint32_t> pixels, std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0 || pixels.size() / width < height) return {};
  const float f = std::min(512.0f / static_cast<float>(std::max(width, height)), 1.0f);
  const auto side = [f](std::uint64_t n) {
    const float scaled = static_cast<float>(n) * f;
    return std::max<std::uint64_t>(1, scaled > 0.0f ? static_cast<std::uint64_t>(scaled) : 0);
  };
  const std::uint64_t nw = side(width), nh = side(height);
  ViewerPicture out{static_cast<std::uint32_t>(nw), static_cast<std::uint32_t>(nh), {}};
  out.pixels.resize(nw * nh);
  for (std::uint64_t y = 0; y < nh; ++y) {
    const std::uint64_t sy = y * height / nh;
    for (std::uint64_t x = 0; x < nw; ++x) out.pixels[y * nw + x] = pixels[sy * width + x * width / nw];
  }
  return out;
}

}  // namespace qorvat::ui
