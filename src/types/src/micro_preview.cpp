#include "qorvat/types/micro_preview.hpp"

namespace qorvat::types {

bool micro_preview_valid(std::span<const std::uint8_t> micro) noexcept {
  if (micro.size() < 2) return false;
  const std::uint32_t w = micro[0];
  const std::uint32_t h = micro[1];
  if (w < 1 || w > kMicroPreviewSide || h < 1 || h > kMicroPreviewSide) return false;
  return micro.size() == std::size_t{w} * h * 3 + 2;
}

std::optional<PreviewPixels> preview_pixels_from_rgb(std::span<const std::uint8_t> rgb, std::uint32_t width,
                                                     std::uint32_t height) {
  const std::uint64_t count = std::uint64_t{width} * height;
  if (rgb.size() / 3 != count || rgb.size() % 3 != 0) return std::nullopt;
  PreviewPixels out{.width = width, .height = height, .pixels = {}};
  out.pixels.reserve(count);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    out.pixels.push_back(0xFF000000u | std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
  }
  return out;
}

std::optional<PreviewPixels> decode_micro_preview(std::span<const std::uint8_t> micro) {
  if (!micro_preview_valid(micro)) return std::nullopt;
  return preview_pixels_from_rgb(micro.subspan(2), micro[0], micro[1]);
}

}  // namespace qorvat::types
