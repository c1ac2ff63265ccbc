#pragma once
// Decoded photographs (JPEG, WebP, JPEG XL) as three linear 16-bit planes in the
// source's own RGB with a one-entry colour profile to qxd_rgb. A failure is the
// decoder's text or ours, for import to quote; a malformed file never ends the
// process, and decoded sizes are held to the picture caps before any buffer.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

struct DecodedPhoto {
  qxd::VisualDocument document;
  std::optional<std::uint16_t> orientation;  // the Exif Orientation the file states
};

std::expected<DecodedPhoto, std::string> decode_jpeg_photo(base::ByteView file);
std::expected<DecodedPhoto, std::string> decode_webp_photo(base::ByteView file);
std::expected<DecodedPhoto, std::string> decode_jxl_photo(base::ByteView file);

// The orientation of the first Exif APP1 segment of a JPEG, by a marker walk.
std::optional<std::uint16_t> jpeg_exif_orientation(base::ByteView file);
// The orientation of the first EXIF chunk of a WebP's RIFF chunk list.
std::optional<std::uint16_t> webp_exif_orientation(base::ByteView file);

}  // namespace farnu
