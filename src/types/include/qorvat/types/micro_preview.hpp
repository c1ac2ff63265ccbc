#pragma once
// The micro preview a picture row carries: a width byte w, a height byte h,
// then w × h RGB pixels, rows top to bottom. It comes from a peer, so it is
// read only when 1 ≤ w ≤ 24, 1 ≤ h ≤ 24 and it is exactly w·h·3 + 2 bytes.
// Decoded previews are kept per blob hash.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace qorvat::types {

inline constexpr std::uint32_t kMicroPreviewSide = 24;

// Opaque pixels of a preview, row by row, 0xAARRGGBB with alpha 0xFF.
struct PreviewPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> pixels;
  friend bool operator==(const PreviewPixels&, const PreviewPixels&) = default;
};

// Decoded previews by the 32-byte hash of their blob.
using DecodedPreviewCache = std::map<std::array<std::uint8_t, 32>, PreviewPixels>;

bool micro_preview_valid(std::span<const std::uint8_t> micro) noexcept;

// w × h RGB bytes as opaque pixels; none unless `rgb` holds exactly w·h·3 bytes.
std::optional<PreviewPixels> preview_pixels_from_rgb(std::span<const std::uint8_t> rgb, std::uint32_t width,
                                                     std::uint32_t height);

// The pixels of a valid micro preview; none for any other bytes.
std::optional<PreviewPixels> decode_micro_preview(std::span<const std::uint8_t> micro);

}  // namespace qorvat::types
