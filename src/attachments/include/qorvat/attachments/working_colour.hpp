#pragma once
// The pixel steps every picture shown from an attachment takes: 8-bit sRGB into
// linear light of the working colour space (the linear RGB space whose white is
// X = Y = Z = 1), area-average resampling, the size a picture is shown at, and the
// square-root encoding decoded pictures are kept in. Pure functions, any thread.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qorvat::attachments {

using Mat3f = std::array<std::array<float, 3>, 3>;  // rows give the working R, G, B

// Linear sRGB to the working space; every row sums to 1, so white stays white.
inline constexpr Mat3f kSrgbToWorking = {{{0.5433384f, 0.4273601f, 0.029301494f},
                                          {0.09402187f, 0.8570747f, 0.048903476f},
                                          {0.013049488f, 0.06360981f, 0.9233407f}}};

// CIE XYZ (the raw colour matrices' space, a profile's connection space) to the
// working space; rows sum to 1.
inline constexpr Mat3f kXyzToWorking = {{{1.3730104f, -0.14484765f, -0.22816278f},
                                         {-0.54225385f, 1.5112519f, 0.031001983f},
                                         {0.0343865f, -0.09583457f, 1.0614481f}}};

// The sRGB curve undone for one value in [0, 1].
float srgb_to_linear(float v) noexcept;

// width × height pixels of three bytes R, G, B (at least that many in `rgb`) as
// width × height × 3 linear working-space floats, each at least 0: every byte
// through the sRGB curve (one 256-entry table), then kSrgbToWorking.
std::vector<float> srgb8_to_working_linear(std::span<const std::uint8_t> rgb, std::uint64_t width,
                                           std::uint64_t height);

// The mean of the source pixels under each target pixel (rows [y·sh/dh,
// max((y+1)·sh/dh, that + 1)) clipped to sh, columns alike, integer divisions);
// an empty area gives 0. Equal sizes copy. `rgb` holds sw × sh × 3 floats.
std::vector<float> resample_area_average(std::span<const float> rgb, std::uint64_t sw, std::uint64_t sh,
                                         std::uint64_t dw, std::uint64_t dh);

struct PixelSize {
  std::uint64_t width = 0, height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The size a w × h picture is shown at within `max_side`: unchanged when both
// sides fit, else the longer side becomes max_side and the other keeps the aspect,
// rounded to nearest and never below 1.
PixelSize display_target_size(std::uint64_t w, std::uint64_t h, std::uint64_t max_side) noexcept;

// Every value v becomes sqrt(clamp(v, 0, 1)): decoded pictures keep the square
// root of linear light.
void encode_square_roots(std::span<float> values) noexcept;

// The byte of one square-root-encoded value: trunc(clamp(v × 255 + 0.5, 0, 255)).
std::uint8_t display_byte(float v) noexcept;

}  // namespace qorvat::attachments
