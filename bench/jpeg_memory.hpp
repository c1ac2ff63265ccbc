#pragma once
// 8-bit RGB rows encoded by libjpeg-turbo into memory, as cjpeg -quality Q sets
// it up (with -sample 1x1 when `full_chroma`): the reference the benchmarks
// time our codecs against, and the files they feed the import.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <span>
#include <vector>

namespace qorvat::bench {

inline std::vector<std::uint8_t> encode_rgb_jpeg(std::span<const std::uint8_t> rgb, unsigned width, unsigned height,
                                                 int quality, bool full_chroma) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (full_chroma) {
    for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + std::size_t{c.next_scanline} * width * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<std::uint8_t> file(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return file;
}

// A 4000 x 3000 photograph-like JPEG (smooth shading with fine texture) at
// quality 90, made once a run.
inline const std::vector<std::uint8_t>& photo_jpeg_4000x3000() {
  static const std::vector<std::uint8_t> jpeg = [] {
    constexpr unsigned kPhotoW = 4000, kPhotoH = 3000;
    std::vector<std::uint8_t> rgb(std::size_t{kPhotoW} * kPhotoH * 3);
    for (std::size_t y = 0; y < kPhotoH; ++y) {
      for (std::size_t x = 0; x < kPhotoW; ++x) {
        std::uint8_t* p = rgb.data() + (y * kPhotoW + x) * 3;
        const double fx = static_cast<double>(x), fy = static_cast<double>(y);
        p[0] = static_cast<std::uint8_t>(x * 255 / kPhotoW);
        p[1] = static_cast<std::uint8_t>(128 + 60 * std::sin(fx / 41.0) * std::cos(fy / 29.0) + 20 * std::sin((fx + fy) / 3.0));
        p[2] = static_cast<std::uint8_t>(y * 255 / kPhotoH);
      }
    }
    return encode_rgb_jpeg(rgb, kPhotoW, kPhotoH, 90, false);
  }();
  return jpeg;
}

// libjpeg-turbo's own decode of `file` to RGB rows at 1/`scale_denom`, as djpeg
// -scale does: the reference decode the benchmarks time ours against. `rgb`
// is resized to the output and reused across calls.
inline void decode_rgb_jpeg(std::span<const std::uint8_t> file, unsigned scale_denom, std::vector<std::uint8_t>& rgb) {
  jpeg_decompress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&c, TRUE);
  c.out_color_space = JCS_RGB;
  c.scale_num = 1;
  c.scale_denom = scale_denom;
  jpeg_start_decompress(&c);
  const std::size_t row_bytes = std::size_t{c.output_width} * 3;
  rgb.resize(row_bytes * c.output_height);
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = rgb.data() + row_bytes * c.output_scanline;
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
}

}  // namespace qorvat::bench
