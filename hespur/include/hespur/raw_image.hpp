#pragma once
// A decoded camera raw: 16-bit sensor samples (a colour-filter mosaic or
// interleaved RGB) with what the image pipeline needs to know of them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hespur {

using Matrix3 = std::array<float, 9>;  // row-major

struct CropRect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const CropRect&, const CropRect&) = default;
};

// Every returned record holds width × height × 3 samples when `rgb` is set and
// width × height otherwise. The fields marked bookkeeping only matter while a
// TIFF file is being parsed.
struct RawImage {
  std::string make;
  std::string model;
  std::vector<std::uint8_t> cfa_pattern;  // 0 red, 1 green, 2 blue, row by row
  std::string calibration_signature;
  std::optional<Matrix3> color_matrix_1;
  std::optional<Matrix3> color_matrix_2;
  std::optional<Matrix3> camera_calibration_1;
  std::optional<Matrix3> camera_calibration_2;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::optional<CropRect> maker_crop;
  std::uint32_t make_offset = 0, make_length = 0;    // bookkeeping
  std::uint32_t model_offset = 0, model_length = 0;  // bookkeeping
  std::uint32_t cfa_offset = 0, cfa_count = 0;       // bookkeeping
  std::uint32_t bits_offset = 0;                     // bookkeeping
  float black_level = 0.0f;
  std::uint32_t black_offset = 0, black_count = 0;  // bookkeeping
  float white_level = 65535.0f;
  std::array<std::uint32_t, 4> matrix_offsets{};  // bookkeeping
  std::uint32_t signature_offset = 0, signature_count = 0;  // bookkeeping
  std::array<std::uint8_t, 4> signature_inline{};            // bookkeeping
  std::uint16_t cfa_cols = 0;
  std::uint16_t cfa_rows = 0;
  std::uint16_t samples_per_pixel = 1;
  std::uint16_t bits_type = 3;   // bookkeeping
  std::uint16_t black_type = 0;  // bookkeeping
  std::uint16_t sample_format = 1;          // bookkeeping: TIFF SampleFormat, first value
  std::uint32_t sample_format_offset = 0;   // bookkeeping: where a longer SampleFormat list lies
  std::uint16_t sample_format_type = 3;     // bookkeeping: its field type
  std::uint16_t orientation = 9;  // 1..8, 9 when not given
  std::uint16_t illuminant_1 = 0;
  std::uint16_t illuminant_2 = 0;
  bool compressed = false;
  bool rgb = false;
  bool big_endian = false;
  bool dng = false;
  std::uint8_t effective_bits = 255;
  std::uint8_t bits_per_sample = 0;
  std::vector<std::uint16_t> samples;
};

}  // namespace hespur
