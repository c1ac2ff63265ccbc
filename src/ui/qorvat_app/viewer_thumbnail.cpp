// The viewer's thumbnail: the picture shrunk so that its longer side is at
// most 512 pixels, each pixel the one nearest the centre of its cell.

#include <algorithm>

#include "qorvat/ui/qorvat_app/image_viewer.hpp"

namespace qorvat::ui {

ViewerPicture downscale_to_512(const ViewerPicture& picture) {
  constexpr std::uint32_t kSide = 512;
  const std::uint32_t longer = std::max(picture.width, picture.height);
  if (longer <= kSide || picture.pixels.size() < std::size_t{picture.width} * picture.height) return picture;
  const auto scaled = [&](std::uint32_t side) {
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::uint64_t{side} * kSide / longer));
  };
  ViewerPicture out{scaled(picture.width), scaled(picture.height), {}};
  out.pixels.resize(std::size_t{out.width} * out.height);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    const std::size_t sy = (std::uint64_t{y} * 2 + 1) * picture.height / (std::uint64_t{out.height} * 2);
    for (std::uint32_t x = 0; x < out.width; ++x) {
      const std::size_t sx = (std::uint64_t{x} * 2 + 1) * picture.width / (std::uint64_t{out.width} * 2);
      out.pixels[std::size_t{y} * out.width + x] = picture.pixels[sy * picture.width + sx];
    }
  }
  return out;
}

}  // namespace qorvat::ui
