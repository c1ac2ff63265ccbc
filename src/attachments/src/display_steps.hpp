#pragma once
// What the display decoders share inside the library: the finish every branch
// ends with and 8-bit pictures with their Exif orientation.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/attachments/display_image.hpp"

namespace qorvat::attachments::detail {

// Linear working-space floats of w × h pixels, scaled to the target size within
// max_side and square-root encoded.
DisplayImage finish_display(std::vector<float> linear, std::uint64_t w, std::uint64_t h, std::uint64_t max_side,
                            std::uint32_t source_width, std::uint32_t source_height);

struct Rgb8Picture {
  base::Bytes rgb;  // width × height × 3
  std::uint32_t width = 0, height = 0;
  // The picture's size before any reduction (turned with it).
  std::uint32_t source_width = 0, source_height = 0;
};

// A fast box reduction by one whole factor, so that the picture fits within
// bound_w × bound_h (unchanged when it fits already).
Rgb8Picture reduce_to_fit(Rgb8Picture picture, std::uint64_t bound_w, std::uint64_t bound_h);

// The picture turned as Exif orientation 1 to 8 says (5 to 8 swap the sides);
// any other value leaves it as stored.
Rgb8Picture apply_orientation(Rgb8Picture picture, std::uint16_t orientation);

// The sides after the orientation is applied.
inline bool orientation_swaps_sides(std::uint16_t o) { return o >= 5 && o <= 8; }

}  // namespace qorvat::attachments::detail
