// Photographs from outside: the JPEG, WebP and JPEG XL decoders and their Exif
// walks over the input (at most 1 MiB). Nothing may read past the input, and a
// decoded image holds exactly the planes its size says.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jxl/encode.h>
#include <webp/encode.h>

#include "farnu/photo_sources.hpp"
#include "harness.hpp"

namespace {

void check_photo(const std::expected<farnu::DecodedPhoto, std::string>& got) {
  if (!got) return;
  const auto& plane = got->document.planes.at(0);
  const auto& tensor = std::get<qxd::BitPackedTensor>(plane.samples);
  fuzz::check(tensor.data.size() == plane.width * plane.height * 3 * 2, "the planes fill their size");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  const base::ByteView bytes(data, size);
  check_photo(farnu::decode_jpeg_photo(bytes));
  check_photo(farnu::decode_webp_photo(bytes));
  check_photo(farnu::decode_jxl_photo(bytes));
  (void)farnu::jpeg_exif_orientation(bytes);
  (void)farnu::webp_exif_orientation(bytes);
  return 0;
}

namespace fuzz {

namespace {

// A small gradient, made into each format by its own library.
base::Bytes gradient(int w, int h) {
  base::Bytes px;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) px.insert(px.end(), {std::uint8_t(x * 30), std::uint8_t(y * 30), 128});
  }
  return px;
}

base::Bytes jpeg_seed(int w, int h) {
  const base::Bytes px = gradient(w, h);
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  jpeg_mem_dest(&c, &out, &out_size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  const std::uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                               0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  jpeg_write_marker(&c, JPEG_APP0 + 1, exif, sizeof exif);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(px.data() + std::size_t{c.next_scanline} * w * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  base::Bytes file(out, out + out_size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return file;
}

base::Bytes webp_seed(int w, int h) {
  const base::Bytes px = gradient(w, h);
  std::uint8_t* out = nullptr;
  const std::size_t n = WebPEncodeLosslessRGB(px.data(), w, h, w * 3, &out);
  base::Bytes file(out, out + n);
  WebPFree(out);
  return file;
}

base::Bytes jxl_seed(int w, int h) {
  const base::Bytes px = gradient(w, h);
  JxlEncoder* enc = JxlEncoderCreate(nullptr);
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = static_cast<std::uint32_t>(w);
  info.ysize = static_cast<std::uint32_t>(h);
  info.bits_per_sample = 8;
  info.num_color_channels = 3;
  info.uses_original_profile = JXL_TRUE;
  JxlEncoderSetBasicInfo(enc, &info);
  JxlColorEncoding colour;
  JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
  JxlEncoderSetColorEncoding(enc, &colour);
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc, nullptr);
  JxlEncoderSetFrameLossless(settings, JXL_TRUE);
  const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  JxlEncoderAddImageFrame(settings, &format, px.data(), px.size());
  JxlEncoderCloseInput(enc);
  base::Bytes file(4096);
  std::uint8_t* next = file.data();
  std::size_t avail = file.size();
  while (JxlEncoderProcessOutput(enc, &next, &avail) == JXL_ENC_NEED_MORE_OUTPUT) {
    const std::size_t used = static_cast<std::size_t>(next - file.data());
    file.resize(file.size() * 2);
    next = file.data() + used;
    avail = file.size() - used;
  }
  file.resize(static_cast<std::size_t>(next - file.data()));
  JxlEncoderDestroy(enc);
  return file;
}

}  // namespace

std::vector<Seed> seeds() {
  base::Bytes cut = jpeg_seed(9, 7);
  cut.resize(cut.size() / 2);
  return {{"jpeg", jpeg_seed(9, 7)}, {"jpeg-cut", cut}, {"webp", webp_seed(9, 7)}, {"jxl", jxl_seed(9, 7)}};
}

}  // namespace fuzz
