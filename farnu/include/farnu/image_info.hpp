#pragma once
// The pieces of a rendered image's title and information lines, and the area
// downscale that keeps a rendering within the viewer's size.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace farnu {

// `value` with exactly `decimals` digits after the point, then trailing zeros and a
// trailing point removed: 100.000 is "100", 2.50 "2.5", 512 stays "512".
std::string format_trimmed(std::uint16_t decimals, double value);

// The name of an Exif LightSource code: "-", "A", "D55", "D65", "D75", "D50", or "?".
std::string_view illuminant_name(std::uint16_t code);

// The longest side a limited rendering keeps.
inline constexpr std::uint64_t kMaxDisplaySide = 4096;
// The size a w x h rendering is reduced to when its longer side exceeds
// kMaxDisplaySide (never 0 in either direction); w x h itself otherwise.
std::pair<std::uint64_t, std::uint64_t> limited_display_size(std::uint64_t w, std::uint64_t h);

// The area average of interleaved i32 RGB from w x h to nw x nh, each output row's
// remainders carried along the row so that no value is lost to rounding. Rows run
// on the data-parallel pool. Stops the process when `rgb` is not 3 w h values or a
// size is 0.
std::vector<std::int32_t> downscale_box_rows(const std::vector<std::int32_t>& rgb, std::uint64_t w, std::uint64_t h,
                                             std::uint64_t nw, std::uint64_t nh);

// "{:.0} kB" below 1,048,576 bytes, else "{:.1} MB".
std::string file_size_text(std::uint64_t bytes);
// "1/250 s (0.0040 s)" below a second, else "2.500 s".
std::string exposure_time_text(double seconds);
// A level list as one value when all are equal ("512"), else every value written
// with a decimal point in brackets ("[512.0, 511.0]").
std::string level_list_text(const std::vector<float>& levels);

}  // namespace farnu
