/*
 * Decodes a JPEG in memory into a document of linear planes with its colour profile and
 * orientation. decode_rgb drives libjpeg and fills JpegPixels; decode_jpeg_photo checks the
 * result, linearises it and builds the document. libjpeg reports fatal errors through a callback
 * that must not return, so they leave by a long jump back into decode_rgb and come out as an error
 * text.
 */
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <cstdlib>

#include "base/format.hpp"
#include "farnu/convert.hpp"
#include "farnu/idt.hpp"
#include "farnu/limits.hpp"
#include "farnu/photo_sources.hpp"

namespace farnu {

namespace {

struct JpegErrors {
  // Must stay the first member: libjpeg hands back a pointer to it, which jpeg_fail casts to the
  // whole struct.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

void jpeg_fail(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  e->mgr.format_message(cinfo, e->text);
  std::longjmp(e->jump, 1);
}

// Replaces libjpeg's default, which prints messages to stderr.
void jpeg_quiet(j_common_ptr) {}

struct JpegPixels {
  base::Bytes rgb;
  std::optional<base::Bytes> icc;
  std::uint32_t width = 0, height = 0;
};

// Everything with a destructor lives in `out` and `error`, made before the jump
// point, so a decoder error's long jump skips none.
bool decode_rgb(base::ByteView file, JpegPixels& out, std::string& error) {
  jpeg_decompress_struct cinfo{};
  JpegErrors errors{};
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = jpeg_fail;
  errors.mgr.output_message = jpeg_quiet;
  // Set before the first libjpeg call that can fail. A jump lands here with a nonzero value, and
  // the zeroed cinfo can be destroyed even if its creation failed.
  if (setjmp(errors.jump)) {
    error = errors.text;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  // An ICC profile is stored in APP2 markers, which libjpeg discards unless told to keep them
  // before the header is read.
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  // Runs once the header gives the size and before the pixel buffer is allocated.
  if (auto fits = check_picture_size(cinfo.image_width, cinfo.image_height, 3 + 6); !fits) {
    error = fits.error();
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  JOCTET* icc = nullptr;
  unsigned icc_size = 0;
  if (jpeg_read_icc_profile(&cinfo, &icc, &icc_size) && icc) {
    out.icc = base::Bytes(icc, icc + icc_size);
  }
  // libjpeg allocates the profile with malloc and leaves it to the caller; freeing null does
  // nothing.
  std::free(icc);
  jpeg_start_decompress(&cinfo);
  out.width = cinfo.output_width;
  out.height = cinfo.output_height;
  const std::size_t row = std::size_t{cinfo.output_width} * cinfo.output_components;
  out.rgb.resize(row * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    // jpeg_read_scanlines advances output_scanline, which picks the next target row: at width 100,
    // row 2 starts at byte 600.
    JSAMPROW line = out.rgb.data() + row * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

std::expected<DecodedPhoto, std::string> decode_jpeg_photo(base::ByteView file) {
  JpegPixels px;
  std::string error;
  if (!decode_rgb(file, px, error)) return std::unexpected(std::move(error));
  if (px.width == 0 || px.height == 0) return std::unexpected(std::string("no dimensions"));
  const std::size_t pixels = std::size_t{px.width} * px.height;
  if (px.rgb.size() != pixels * 3) {
    return std::unexpected(base::format("decoded {} bytes for {}×{}×3", px.rgb.size(), px.width, px.height));
  }
  auto lin = linearise_rgb8(px.rgb, 3, pixels,
                            px.icc ? std::optional<base::ByteView>(*px.icc) : std::nullopt, "jpeg_assumed_srgb");
  // Swapping with an empty buffer returns the 8-bit pixels' memory before the document is built;
  // clear() would keep it allocated.
  base::Bytes().swap(px.rgb);
  DecodedPhoto out;
  out.document = rgb_planes_with_profile(px.width, px.height, std::move(lin.planes), std::move(lin.source),
                                         lin.matrix, lin.illuminant, lin.tier, 8);
  // The pixels stay as stored; the orientation is handed on for the view to apply.
  out.orientation = jpeg_exif_orientation(file);
  return out;
}

}  // namespace farnu
