#pragma once
// A rendered view (linear render-RGB samples, 65535 = 1.0 before exposure) written
// as an 8-bit sRGB JPEG: quality 95, every component sampled 1×1, a JFIF 1.02
// header with 1:1 density and nothing else beside the pixels. The file never
// replaces another: it is written whole under a temporary name in the destination
// folder and then given the first free name of "photo.jpg", "photo (1).jpg",
// "photo (2).jpg", …; a failure leaves nothing behind. Blocks the caller; the colour
// conversion runs on the data-parallel pool.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "base/file_system.hpp"
#include "farnu/icc.hpp"
#include "base/numbered_file.hpp"

namespace farnu {

// Render RGB to linear sRGB; rows sum to 1 (stored, not computed).
inline constexpr Mat3 kRenderRgbToSrgb = {1.6681086f,    -0.52500927f,  -0.14309926f, -0.13645574f, 1.08288f,
                                          0.053575635f,  -0.014978264f, -0.077829845f, 1.0928081f};

// Writes width × height pixels (`samples` holds three per pixel, row by row) with
// 2^exposure_ev gain and, when `tone_curve`, the "(3x−x³)/2" shoulder, to `path`
// or the first free numbered name beside it; returns the path written. Fails with
// "linear buffer {} != {}×{}×3" or "{}×{} exceeds JPEG's 65535 dimension limit"
// before touching the disk, else with "{path}: {reason}".
std::expected<std::filesystem::path, std::string> encode_view_jpeg(std::span<const std::int32_t> samples,
                                                                   std::uint32_t width, std::uint32_t height,
                                                                   bool tone_curve, float exposure_ev,
                                                                   const std::filesystem::path& path,
                                                                   base::FileSystem& fs = base::posix_file_system());

}  // namespace farnu
