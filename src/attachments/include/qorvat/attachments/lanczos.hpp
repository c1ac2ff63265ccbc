#pragma once
// Resampling interleaved f32 RGB with a Lanczos3 kernel, sinc(x) · sinc(x / 3)
// for |x| < 3: separable, columns first, the kernel widened by the scale when the
// picture shrinks, each output's weights normalised to sum to 1. Pure; any thread.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace qorvat::attachments {

// The kernel's value at x.
float lanczos3(float x) noexcept;

// sw × sh × 3 floats to dw × dh × 3. Error: "empty picture" when a side is 0 or
// `rgb` holds fewer than sw × sh × 3 floats.
std::expected<std::vector<float>, std::string> resample_lanczos3(std::span<const float> rgb, std::uint32_t sw,
                                                                 std::uint32_t sh, std::uint32_t dw, std::uint32_t dh);

}  // namespace qorvat::attachments
