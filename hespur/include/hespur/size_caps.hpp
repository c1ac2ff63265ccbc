#pragma once
// The picture caps of every decoder path (farnu/limits.hpp) as the raw reader
// checks them before any large allocation.

#include <cstdint>

#include "farnu/limits.hpp"

namespace hespur {

using farnu::kMaxDecodedSampleBytes;
using farnu::kMaxPicturePixels;

// Whether width × height pixels of `channels` 16-bit samples stay within both caps
// (checked, never overflowing).
bool within_picture_caps(std::uint64_t width, std::uint64_t height, std::uint64_t channels);

}  // namespace hespur
