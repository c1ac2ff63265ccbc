#pragma once
// The caps every decoder path holds a picture or media frame from outside to
// (attachments, previews, the viewer, import, avatars). A file over a cap is
// refused with a readable error before anything large is allocated.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

namespace farnu {

// Pixels of one decoded picture.
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 28;
// Bytes of decoded samples of one picture (all channels and planes together).
inline constexpr std::uint64_t kMaxDecodedSampleBytes = std::uint64_t{512} << 20;
// Bytes of one decoded video frame.
inline constexpr std::uint64_t kMaxVideoFrameBytes = std::uint64_t{4} << 20;
// Video decoders open at once.
inline constexpr std::size_t kMaxOpenVideoDecoders = 16;
// Bytes of one metadata value read from a file (an ICC profile, an XMP packet).
inline constexpr std::uint64_t kMaxMetadataBytes = std::uint64_t{64} << 20;

// Whether a picture of width x height pixels, each of `bytes_per_pixel` decoded
// bytes, fits both picture caps; the products are checked, so no size wraps.
// The error reads "{w}×{h} picture exceeds ..." for the screen and the log.
std::expected<void, std::string> check_picture_size(std::uint64_t width, std::uint64_t height,
                                                    std::uint64_t bytes_per_pixel);

}  // namespace farnu
