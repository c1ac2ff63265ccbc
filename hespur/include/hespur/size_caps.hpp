#pragma once
// Size caps for pictures from outside, checked before any large allocation.
// TODO(farnu): the shared set of these caps lives in farnu/ once it lands; these
// then become its names.

#include <cstdint>

namespace hespur {

inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 28;
inline constexpr std::uint64_t kMaxDecodedSampleBytes = std::uint64_t{512} << 20;

// Whether width × height pixels of `channels` 16-bit samples stay within both caps
// (checked, never overflowing).
bool within_picture_caps(std::uint64_t width, std::uint64_t height, std::uint64_t channels);

}  // namespace hespur
