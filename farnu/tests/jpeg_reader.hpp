/*
 * Decodes a JPEG held in memory to packed 8-bit RGB and copies out its header facts. read_jpeg
 * hands the bytes to read_jpeg_into, where a fatal libjpeg error jumps from read_fail back to the
 * setjmp point, and the caller then gets an empty optional.
 */
#pragma once
// JPEG files read back by libjpeg-turbo for the export tests: the pixels and the
// header fields the export promises.

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"

namespace farnu::testing {

struct ReadJpeg {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  bool jfif = false;
  // The unit starts at -1 because 0 is a real JFIF value.
  int jfif_major = 0, jfif_minor = 0, density_unit = -1, x_density = 0, y_density = 0;
  std::vector<std::pair<int, int>> sampling;  // h, v per component
  int app_markers_beyond_jfif = 0;
  bool progressive = false;
};

// mgr has to stay the first member: libjpeg only keeps a pointer to it, and read_fail casts that
// pointer back to the whole struct.
struct ReadErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg does not allow error_exit to return, so it leaves by a jump.
inline void read_fail(j_common_ptr c) { std::longjmp(reinterpret_cast<ReadErrors*>(c->err)->jump, 1); }

// Everything with a destructor is made before the jump point.
inline bool read_jpeg_into(base::ByteView file, ReadJpeg& out) {
  jpeg_decompress_struct c{};
  ReadErrors e{};
  c.err = jpeg_std_error(&e.mgr);
  e.mgr.error_exit = read_fail;
  if (setjmp(e.jump)) {
    jpeg_destroy_decompress(&c);
    return false;
  }
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
  // Saving must be requested before the header is read. Starting at APP1 keeps the JFIF segment
  // out of the count.
  for (int m = 1; m < 16; ++m) jpeg_save_markers(&c, JPEG_APP0 + m, 0xFFFF);
  jpeg_read_header(&c, TRUE);
  out.jfif = c.saw_JFIF_marker;
  out.jfif_major = c.JFIF_major_version;
  out.jfif_minor = c.JFIF_minor_version;
  out.density_unit = c.density_unit;
  out.x_density = c.X_density;
  out.y_density = c.Y_density;
  out.progressive = c.progressive_mode;
  for (jpeg_saved_marker_ptr m = c.marker_list; m; m = m->next) ++out.app_markers_beyond_jfif;
  for (int i = 0; i < c.num_components; ++i) out.sampling.emplace_back(c.comp_info[i].h_samp_factor, c.comp_info[i].v_samp_factor);
  // Reading the header sets a default here, so the choice must come after it and before
  // decompression starts.
  c.out_color_space = JCS_RGB;
  jpeg_start_decompress(&c);
  out.width = c.output_width;
  out.height = c.output_height;
  out.rgb.resize(std::size_t{out.width} * out.height * 3);
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = out.rgb.data() + std::size_t{c.output_scanline} * out.width * 3;
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return true;
}

inline std::optional<ReadJpeg> read_jpeg(base::ByteView file) {
  ReadJpeg out;
  if (!read_jpeg_into(file, out)) return std::nullopt;
  return out;
}

}  // namespace farnu::testing
