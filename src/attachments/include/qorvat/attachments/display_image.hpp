#pragma once
// An attachment's bytes as a bounded picture for the screen: the first page of a
// PDF, JPEG XL, the general decoders (JPEG, PNG, WebP, GIF, TIFF) and camera raws
// at half size. Whatever the source, the result holds linear light of the working
// colour space, each component as its square root.
//
// The bytes come from friends, so every decoder reads the picture's size first and
// refuses one over the picture caps (farnu/limits.hpp) before it allocates for it;
// a failure of any kind is no picture. Stateless, logs nothing; any thread (the
// seal worker runs it).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "hespur/raw_image.hpp"
#include "qorvat/types/attach_kind.hpp"

namespace qorvat::attachments {

// Longest sides of the three uses: previews and preparation, the viewer.
inline constexpr std::uint64_t kPreviewSide = 512;
inline constexpr std::uint64_t kViewerSide = 4096;

struct DisplayImage {
  std::vector<float> rgb;  // width × height × 3, rows top to bottom
  std::uint64_t width = 0, height = 0;
  // The source before scaling: pixels, a PDF page's whole points, or the sensor.
  std::uint32_t source_width = 0, source_height = 0;
};

// Only Image, RawImage (with `path`, a file holding the same bytes) and a Document
// that begins with "%PDF" can decode.
std::optional<DisplayImage> decode_for_display(base::ByteView bytes, std::string_view name, types::AttachKind kind,
                                               const std::optional<std::filesystem::path>& path,
                                               std::uint64_t max_side);

// The branches on their own, for the callers that already know the family.
std::optional<DisplayImage> display_general(base::ByteView bytes, std::uint64_t max_side);
std::optional<DisplayImage> display_jxl(base::ByteView bytes, std::uint64_t max_side);
std::optional<DisplayImage> display_pdf(base::ByteView bytes, std::uint64_t max_side);
std::optional<DisplayImage> display_camera_raw(const hespur::RawImage& raw, std::uint64_t max_side);

// The general decoders' formats, told from the first bytes.
enum class GeneralFormat : std::uint8_t { none, jpeg, png, webp, gif, tiff };
GeneralFormat general_format_of(base::ByteView bytes) noexcept;

// A general decoder's picture at full size, turned upright as its Exif
// orientation says: 8-bit RGB (grey repeated, alpha dropped). Errors:
// "unrecognised image format", "the picture does not decode, or exceeds the
// picture caps".
struct UprightPicture {
  base::Bytes rgb;  // width × height × 3
  std::uint32_t width = 0, height = 0;
};
std::expected<UprightPicture, std::string> decode_general_upright(base::ByteView bytes);

// A PNG of 16-bit RGB or RGBA samples at their full depth (alpha dropped), within
// the picture caps; nothing for any other file, an interlaced PNG or a failure.
struct Rgb16Picture {
  std::vector<std::uint16_t> rgb;  // width × height × 3
  std::uint32_t width = 0, height = 0;
};
std::optional<Rgb16Picture> decode_png_rgb16(base::ByteView bytes);

// Whether the bytes begin with "%PDF": the only documents that decode.
bool is_pdf(base::ByteView bytes) noexcept;

// The scale a PDF page of w × h points is rendered at: max_side over its longer
// side, never more than four pixels a point.
double pdf_render_scale(double page_width, double page_height, std::uint64_t max_side) noexcept;

}  // namespace qorvat::attachments
