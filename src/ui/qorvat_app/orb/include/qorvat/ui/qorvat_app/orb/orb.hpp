#pragma once
// The orb: the 256 × 256 picture the program carries as a small Qxd document
// (section "image", field "data") and draws behind the window chrome. The
// decoder takes the document whole and returns the picture in canvas form.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/avatar/avatar_decoder.hpp"

namespace qorvat::ui {

struct OrbImage {
  // Canvas form, alpha always 0xFF: row by row from the top, left to right.
  std::vector<std::uint32_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const OrbImage&, const OrbImage&) = default;
};

class VisualDecodeError {
 public:
  enum class Variant : std::uint8_t {
    Parse,                // text: the header, the section start or a field cannot be read
    MissingImageSection,  // no table-of-contents entry named "image"
    MissingDataField,     // no field "data", or it holds no value
    UnsupportedDataType,  // neither a byte tensor nor AV1-coded wrapped data
    BadTensorShape,       // shape: not [height, width, 3] with height × width complete pixels
    Av1Decode,            // text: the AV1 decoder's
  };

  static VisualDecodeError parse(std::string text) { return {Variant::Parse, std::move(text), {}}; }
  static VisualDecodeError missing_image_section() { return {Variant::MissingImageSection, {}, {}}; }
  static VisualDecodeError missing_data_field() { return {Variant::MissingDataField, {}, {}}; }
  static VisualDecodeError unsupported_data_type() { return {Variant::UnsupportedDataType, {}, {}}; }
  static VisualDecodeError bad_tensor_shape(std::vector<std::uint64_t> shape) {
    return {Variant::BadTensorShape, {}, std::move(shape)};
  }
  static VisualDecodeError av1_decode(std::string text) { return {Variant::Av1Decode, std::move(text), {}}; }

  Variant variant() const { return variant_; }
  const std::string& text() const { return text_; }
  const std::vector<std::uint64_t>& shape() const { return shape_; }

  // The variant's name, then its content in parentheses: Parse("..."),
  // BadTensorShape([256, 256]), MissingImageSection.
  std::string debug() const;

  friend bool operator==(const VisualDecodeError&, const VisualDecodeError&) = default;

 private:
  VisualDecodeError(Variant v, std::string text, std::vector<std::uint64_t> shape)
      : variant_(v), text_(std::move(text)), shape_(std::move(shape)) {}

  Variant variant_;
  std::string text_;
  std::vector<std::uint64_t> shape_;
};

// The picture of an orb document: a byte tensor [height, width, 3] of red,
// green and blue, or AV1-coded wrapped data (encoding 'a') through `decoder`.
// The document's hashes are not checked. Never logs, never stops the process.
std::expected<OrbImage, VisualDecodeError> decode_orb_asset(base::ByteView document, avatar::Av1Decoder& decoder);
// The same through the system's AV1 decoder.
std::expected<OrbImage, VisualDecodeError> decode_orb_asset(base::ByteView document);

// Pixels of a byte tensor: each complete (r, g, b) group becomes
// 0xFF000000 | (255 − r) << 16 | (255 − g) << 8 | (255 − b); a final incomplete
// group is ignored. BadTensorShape unless the shape is [height, width, 3], each
// below 2^32, and the data holds exactly height × width complete groups.
std::expected<OrbImage, VisualDecodeError> orb_pixels_from_tensor(std::span<const std::uint64_t> shape,
                                                                  base::ByteView data);

// The orb document the program carries ("qorvat-orb.qxd", made at build time).
base::ByteView orb_asset();

}  // namespace qorvat::ui
