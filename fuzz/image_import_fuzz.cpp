// Photographs from outside: the JPEG, WebP, JPEG XL and TIFF decoders, their Exif
// walks, and the whole import pipeline over the input (at most 1 MiB). Nothing may
// read past the input, a decoded image holds exactly the planes its size says (an
// image document is the one it re-imports to), and the pipeline's one failure
// without a headerless guesser is the guess's refusal.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jxl/encode.h>
#include <tiffio.h>
#include <webp/encode.h>

#include "farnu/import.hpp"
#include "farnu/photo_sources.hpp"
#include "farnu/sniff.hpp"
#include "farnu/visual_reimport.hpp"
#include "harness.hpp"

namespace {

// Three channels of two bytes each: a 9 × 7 picture must hold 378 bytes. A document without
// planes, or with samples of another type, throws here and ends the run as well.
void check_photo_document(const qxd::VisualDocument& doc) {
  const auto& plane = doc.planes.at(0);
  const auto& tensor = std::get<qxd::BitPackedTensor>(plane.samples);
  fuzz::check(tensor.data.size() == plane.width * plane.height * 3 * 2, "the planes fill their size");
}

// A refusal passes, whatever its message; only a decoded photograph is measured.
void check_photo(const std::expected<farnu::DecodedPhoto, std::string>& got) {
  if (got) check_photo_document(got->document);
}

void check_import(const base::ByteView bytes) {
  const auto got = farnu::import_image_bytes("input", bytes);
  // This case comes first because an image document is held to its re-import and not to the size
  // rule for decoded photographs.
  if (got && farnu::sniff_image_format(bytes) == farnu::ImageFormat::Qxd) {
    // An image document is imported again as it stands, or else guessed at.
    const auto again = farnu::reimport_visual_document(bytes);
    fuzz::check(!again || again->document == got->document, "a document imports as re-imported");
    return;
  }
  if (got) {
    check_photo_document(got->document);
    return;
  }
  // The expected text depends on the input's size: 20 bytes must give "input: 20 bytes: too few to
  // guess a layout", while 21 or more must give the message for a missing guesser. The "input: "
  // in front is the name passed to the import above.
  const std::string refusal = bytes.size() < 21 ? std::to_string(bytes.size()) + " bytes: too few to guess a layout"
                                                : std::string(farnu::kNoHeaderlessGuesser);
  fuzz::check(got.error() == "input: " + refusal, "only the guess's refusal is an error", got.error());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An input of exactly 1 MiB is still run.
  if (size > (1u << 20)) return 0;
  const base::ByteView bytes(data, size);
  // Each decoder gets every input, whatever its format, so each must also cope with files meant
  // for the others.
  check_photo(farnu::decode_jpeg_photo(bytes));
  check_photo(farnu::decode_webp_photo(bytes));
  check_photo(farnu::decode_jxl_photo(bytes));
  // TIFF is decoded in two stages. The raster is checked between them, before it is moved into the
  // second, and its size is counted in samples, not bytes.
  if (auto tiff = farnu::read_tiff_rgb(bytes)) {
    const std::uint64_t pixels = tiff->width * tiff->height;
    fuzz::check(tiff->samples.size() == pixels * 3, "the raster holds its size");
    check_photo(farnu::decode_tiff_photo(std::move(*tiff), nullptr));
  }
  check_import(bytes);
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
    // Red grows with x and green with y, wrapping past 255: x = 8 gives 240, x = 9 would give 14.
    for (int x = 0; x < w; ++x) px.insert(px.end(), {std::uint8_t(x * 30), std::uint8_t(y * 30), 128});
  }
  return px;
}

base::Bytes jpeg_seed(int w, int h) {
  const base::Bytes px = gradient(w, h);
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error handler has to be in place before the compressor is created, because creation
  // already reports its errors through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  // Given a null buffer, the library allocates one and grows it as needed. `out` and `out_size`
  // are final only after jpeg_finish_compress, and the buffer is the caller's to free, since
  // destroying the compressor leaves it alone.
  jpeg_mem_dest(&c, &out, &out_size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults are chosen from the input colour space, so that must be set first.
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  const std::uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                               0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  // An extra marker may only be written between jpeg_start_compress and the first scanline.
  jpeg_write_marker(&c, JPEG_APP0 + 1, exif, sizeof exif);
  while (c.next_scanline < c.image_height) {
    // The library advances next_scanline itself, which ends the loop. Rows are packed: row 2 of a
    // picture 9 wide starts at byte 54. The cast is needed only because JSAMPROW is not const; the
    // row is just read.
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
  // A failed encode returns 0 and so gives an empty seed. The output belongs to the WebP library's
  // allocator, hence WebPFree.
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
  // Lossless coding, asked for below, requires the original profile to be kept.
  info.uses_original_profile = JXL_TRUE;
  JxlEncoderSetBasicInfo(enc, &info);
  JxlColorEncoding colour;
  JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
  JxlEncoderSetColorEncoding(enc, &colour);
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc, nullptr);
  JxlEncoderSetFrameLossless(settings, JXL_TRUE);
  const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  JxlEncoderAddImageFrame(settings, &format, px.data(), px.size());
  // This tells the encoder that no more frames follow; without it the output loop could not bring
  // the file to its end.
  JxlEncoderCloseInput(enc);
  base::Bytes file(4096);
  std::uint8_t* next = file.data();
  std::size_t avail = file.size();
  while (JxlEncoderProcessOutput(enc, &next, &avail) == JXL_ENC_NEED_MORE_OUTPUT) {
    // The offset is taken before the resize, which may move the buffer and leave `next` dangling.
    // A full 4096-byte buffer becomes 8192 bytes, with writing resumed at 4096.
    const std::size_t used = static_cast<std::size_t>(next - file.data());
    file.resize(file.size() * 2);
    next = file.data() + used;
    avail = file.size() - used;
  }
  // Drops the unused tail of the buffer, which would otherwise follow the image as zeros.
  file.resize(static_cast<std::size_t>(next - file.data()));
  JxlEncoderDestroy(enc);
  return file;
}

// A TIFF written by libtiff into memory: 16-bit RGB, or 8-bit grey in tiles.
struct TiffMemory {
  base::Bytes bytes;
  // One position serves reads, writes and seeks, as in a file, and it may lie past the end.
  std::uint64_t at = 0;
};

tmsize_t tiff_read(thandle_t h, void* out, tmsize_t n) {
  auto* m = static_cast<TiffMemory*>(h);
  // Reads stop at the end: with 10 bytes held and the position at 8, a request for 4 returns 2.
  const std::uint64_t k = m->at >= m->bytes.size() ? 0 : std::min<std::uint64_t>(n, m->bytes.size() - m->at);
  std::memcpy(out, m->bytes.data() + m->at, k);
  m->at += k;
  return static_cast<tmsize_t>(k);
}
tmsize_t tiff_write(thandle_t h, void* in, tmsize_t n) {
  auto* m = static_cast<TiffMemory*>(h);
  // The buffer grows only when a write passes its end, so going back to fill in an offset
  // overwrites in place. A gap left by a seek is filled with zeros.
  if (m->bytes.size() < m->at + n) m->bytes.resize(m->at + n);
  std::memcpy(m->bytes.data() + m->at, in, n);
  m->at += n;
  return n;
}
toff_t tiff_seek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<TiffMemory*>(h);
  // `off` is unsigned, so a backward move arrives as a wrapped value and the addition wraps back:
  // from 100, an offset of -20 gives 80.
  m->at = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : m->bytes.size()) + off;
  return m->at;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<TiffMemory*>(h)->bytes.size(); }
// Returning 0 says the file cannot be mapped, so libtiff uses the read callback instead.
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

base::Bytes tiff_seed(std::uint32_t w, std::uint32_t h, bool grey_tiles) {
  TiffMemory m;
  TIFF* t = TIFFClientOpen("seed", "w", &m, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size, tiff_map,
                           tiff_unmap);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, grey_tiles ? 1 : 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, grey_tiles ? 8 : 16);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, grey_tiles ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // This orientation puts the first row on the right-hand side, so the upright picture has its
  // width and height swapped.
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP);
  TIFFSetField(t, TIFFTAG_MAKE, "Seed");
  if (grey_tiles) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    base::Bytes tile(16 * 16);
    // Tiles are written whole even where they overhang the picture: 20 × 18 takes four tiles of 16
    // × 16.
    for (std::uint32_t y = 0; y < h; y += 16) {
      for (std::uint32_t x = 0; x < w; x += 16) {
        for (std::size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<std::uint8_t>(x + y + i);
        TIFFWriteTile(t, tile.data(), x, y, 0, 0);
      }
    }
  } else {
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Two rows to a strip splits 7 rows into four strips, the last of a single row.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
    std::vector<std::uint16_t> row(std::size_t{w} * 3);
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint16_t>((y * 4099 + i * 257) & 0xFFFF);
      TIFFWriteScanline(t, row.data(), y, 0);
    }
  }
  // Closing writes out the last data and the directory, so the bytes are a complete file only
  // after this.
  TIFFClose(t);
  return m.bytes;
}

}  // namespace

std::vector<Seed> seeds() {
  base::Bytes cut = jpeg_seed(9, 7);
  // Half a file keeps a valid start, so the decoder gets going before the data runs out.
  cut.resize(cut.size() / 2);
  return {{"jpeg", jpeg_seed(9, 7)},         {"jpeg-cut", cut},
          {"webp", webp_seed(9, 7)},         {"jxl", jxl_seed(9, 7)},
          {"tiff-rgb16", tiff_seed(9, 7, false)}, {"tiff-grey-tiles", tiff_seed(20, 18, true)}};
}

}  // namespace fuzz
