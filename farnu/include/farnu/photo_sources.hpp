#pragma once
// Decoded photographs (JPEG, WebP, JPEG XL, RGB TIFF) as three linear 16-bit planes
// in the source's own RGB with a one-entry colour profile to qxd_rgb. A failure is the
// decoder's text or ours, for import to quote; a malformed file never ends the
// process, and decoded sizes are held to the picture caps before any buffer.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "farnu/tiff_walk.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

struct DecodedPhoto {
  qxd::VisualDocument document;
  std::optional<std::uint16_t> orientation;  // the Exif Orientation the file states
  float baseline_exposure = 0.0f;            // EV; a TIFF's DNG BaselineExposure
};

// Interleaved RGB samples of a TIFF-structured photograph, as the camera raw reader
// or read_tiff_rgb gives them.
struct RgbRaster {
  std::uint64_t width = 0, height = 0;
  std::vector<std::uint16_t> samples;  // R, G, B per pixel, row by row
  std::uint8_t effective_bits = 255;   // 0 or above 16: 16
  std::uint16_t orientation = 9;       // 1..8, 9 when the file gives none
  std::string make, model;
};

std::expected<DecodedPhoto, std::string> decode_jpeg_photo(base::ByteView file);
std::expected<DecodedPhoto, std::string> decode_webp_photo(base::ByteView file);
std::expected<DecodedPhoto, std::string> decode_jxl_photo(base::ByteView file);

// The first directory of a TIFF when it is a full-resolution RGB or grey image of
// 8 or 16 unsigned bits per sample, read by libtiff (grey is repeated into R, G, B;
// further samples are dropped); libtiff's text or ours otherwise.
std::expected<RgbRaster, std::string> read_tiff_rgb(base::ByteView file);
// An RGB raster through the curves of the file's ICC profile (or of sRGB) into
// planes, with the file's baseline exposure; `tags` is the TIFF walk of the same
// file, or null when it failed.
std::expected<DecodedPhoto, std::string> decode_tiff_photo(RgbRaster raster, const TiffCharacterization* tags);

// The orientation of the first Exif APP1 segment of a JPEG, by a marker walk.
std::optional<std::uint16_t> jpeg_exif_orientation(base::ByteView file);
// The ICC profile of a JPEG's APP2 "ICC_PROFILE" segments, joined in sequence
// order; none when there is none, or the chunks have gaps, repeats or counts
// that disagree.
std::optional<base::Bytes> jpeg_icc_profile(base::ByteView file);
// The orientation of the first EXIF chunk of a WebP's RIFF chunk list.
std::optional<std::uint16_t> webp_exif_orientation(base::ByteView file);

}  // namespace farnu
