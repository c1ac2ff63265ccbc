/*
 * Reads the first directory of a TIFF held in memory into an interleaved 16-bit RGB raster. The
 * tiff_bytes callbacks serve libtiff from the byte view. read_tiff_rgb opens the file, checks its
 * tags and hands a TiffLayout to the strip or the tile reader, and both store through
 * store_tiff_pixels. Grey fills all three channels and extra samples are skipped. When libtiff has
 * reported an error, its first message replaces the message made here for the failures that go
 * through the failed helper.
 */
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/format.hpp"
#include "farnu/limits.hpp"
#include "farnu/photo_sources.hpp"

namespace farnu {

namespace {

// The file's bytes as libtiff's client I/O: read-only, never mapped.
struct TiffBytes {
  base::ByteView bytes;
  std::uint64_t position = 0;
};

tmsize_t tiff_bytes_read(thandle_t h, void* out, tmsize_t size) {
  auto* f = static_cast<TiffBytes*>(h);
  // A seek may leave the position past the end, which reads as 0 bytes. The test also keeps the
  // subtraction below from wrapping. Near the end the count returned is shorter than the one asked
  // for.
  if (size <= 0 || f->position >= f->bytes.size()) return 0;
  const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), f->bytes.size() - f->position);
  std::memcpy(out, f->bytes.data() + f->position, n);
  f->position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t tiff_bytes_write(thandle_t, void*, tmsize_t) { return 0; }

toff_t tiff_bytes_seek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<TiffBytes*>(h);
  std::uint64_t from = 0;
  if (whence == SEEK_CUR) from = f->position;
  if (whence == SEEK_END) from = f->bytes.size();
  std::uint64_t to = 0;
  // A sum that overflows fails and leaves the position as it was. A target beyond the end is
  // accepted and shows up only at the next read.
  if (__builtin_add_overflow(from, offset, &to)) return static_cast<toff_t>(-1);
  f->position = to;
  return to;
}

int tiff_bytes_close(thandle_t) { return 0; }
toff_t tiff_bytes_size(thandle_t h) { return static_cast<TiffBytes*>(h)->bytes.size(); }
// Returning 0 tells libtiff that no mapping is available, so it goes through the read callback.
int tiff_bytes_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_bytes_unmap(thandle_t, void*, toff_t) {}

// libtiff's first error of this file, kept for the caller; warnings are dropped.
int tiff_keep_error(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* first = static_cast<std::string*>(user);
  if (first->empty()) {
    char text[512];
    // Longer messages are cut to 511 characters; vsnprintf always ends the text.
    std::vsnprintf(text, sizeof text, format, args);
    *first = text;
  }
  // A non-zero result marks the message as handled, so libtiff does not pass it on to its global
  // handler.
  return 1;
}

int tiff_drop_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffClose {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
struct TiffOptionsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// One row (or tile row) of samples as libtiff hands them, 8 or 16 bits each.
std::uint16_t tiff_sample_at(const std::uint8_t* row, std::size_t index, unsigned bits) {
  if (bits == 8) return row[index];
  std::uint16_t v = 0;
  // A copy is used because row is a byte pointer with no promise of 16-bit alignment. libtiff has
  // already put the samples in host byte order.
  std::memcpy(&v, row + 2 * index, 2);
  return v;
}

struct TiffLayout {
  std::uint32_t width = 0, height = 0;
  unsigned bits = 8;
  unsigned per_pixel = 1;  // samples of one pixel in a contiguous row
  unsigned kept = 3;       // samples kept: 1 for grey, 3 for RGB
  bool separate = false;   // one plane per sample
};

// Samples of `count` pixels from `row` into the raster at pixel `first`; `plane` is
// the one sample a separate-plane row holds.
void store_tiff_pixels(RgbRaster& out, const TiffLayout& l, const std::uint8_t* row, std::uint64_t first,
                       std::uint32_t count, unsigned plane) {
  std::uint16_t* to = out.samples.data() + 3 * first;
  for (std::uint32_t i = 0; i < count; ++i, to += 3) {
    // A separate-plane row carries one channel, so an RGB pixel is complete only after three
    // passes, one for each plane. Grey needs a single pass.
    if (l.separate) {
      const std::uint16_t v = tiff_sample_at(row, i, l.bits);
      if (l.kept == 1) {
        to[0] = to[1] = to[2] = v;
      } else {
        to[plane] = v;
      }
    } else if (l.kept == 1) {
      // The step of per_pixel jumps over samples that are not kept, such as alpha.
      to[0] = to[1] = to[2] = tiff_sample_at(row, std::size_t{i} * l.per_pixel, l.bits);
    } else {
      for (unsigned k = 0; k < 3; ++k) to[k] = tiff_sample_at(row, std::size_t{i} * l.per_pixel + k, l.bits);
    }
  }
}

std::expected<void, std::string> read_tiff_strips(TIFF* tif, const TiffLayout& l, RgbRaster& out) {
  const tmsize_t size = TIFFScanlineSize(tif);
  // The bytes store_tiff_pixels will read from a row, rounded up: 100 pixels of 3 samples at 8
  // bits make 300. A smaller scanline is refused, as the reads would run past the buffer.
  const std::uint64_t need = (std::uint64_t{l.width} * (l.separate ? 1 : l.per_pixel) * l.bits + 7) / 8;
  if (size <= 0 || static_cast<std::uint64_t>(size) < need) return std::unexpected(std::string("bad scanline size"));
  base::Bytes row(static_cast<std::size_t>(size));
  // Separate planes beyond the kept ones are never read. Rows are taken in rising order within a
  // plane, because libtiff cannot jump freely between rows of compressed data.
  for (unsigned plane = 0; plane < (l.separate ? l.kept : 1u); ++plane) {
    for (std::uint32_t y = 0; y < l.height; ++y) {
      if (TIFFReadScanline(tif, row.data(), y, static_cast<std::uint16_t>(plane)) < 0) {
        return std::unexpected(base::format("row {} could not be read", y));
      }
      store_tiff_pixels(out, l, row.data(), std::uint64_t{y} * l.width, l.width, plane);
    }
  }
  return {};
}

std::expected<void, std::string> read_tiff_tiles(TIFF* tif, const TiffLayout& l, RgbRaster& out) {
  std::uint32_t tw = 0, th = 0;
  if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) || tw == 0 ||
      th == 0) {
    return std::unexpected(std::string("bad tile size"));
  }
  const tmsize_t size = TIFFTileSize(tif);
  const std::uint64_t row_bytes = (std::uint64_t{tw} * (l.separate ? 1 : l.per_pixel) * l.bits + 7) / 8;
  // The buffer must hold th full rows, since rows are later addressed by multiples of row_bytes.
  if (size <= 0 || static_cast<std::uint64_t>(size) < row_bytes * th) {
    return std::unexpected(std::string("bad tile size"));
  }
  base::Bytes tile(static_cast<std::size_t>(size));
  for (unsigned plane = 0; plane < (l.separate ? l.kept : 1u); ++plane) {
    for (std::uint32_t y = 0; y < l.height; y += th) {
      for (std::uint32_t x = 0; x < l.width; x += tw) {
        if (TIFFReadTile(tif, tile.data(), x, y, 0, static_cast<std::uint16_t>(plane)) < 0) {
          return std::unexpected(base::format("tile at {}, {} could not be read", x, y));
        }
        // Tiles at the right and bottom edges are decoded at full size, but only the part inside
        // the picture is stored: a width of 100 with 64-pixel tiles stores 64 columns and then 36.
        const std::uint32_t rows = std::min(th, l.height - y), cols = std::min(tw, l.width - x);
        for (std::uint32_t r = 0; r < rows; ++r) {
          // The source advances by the full tile row even when cols is smaller, while the target
          // index uses the picture's width.
          store_tiff_pixels(out, l, tile.data() + r * row_bytes, std::uint64_t{y + r} * l.width + x, cols, plane);
        }
      }
    }
  }
  return {};
}

// The text belongs to libtiff and goes away when the file is closed, so it is copied. A missing
// tag gives an empty string.
std::string tiff_text(TIFF* tif, ttag_t tag) {
  const char* text = nullptr;
  return TIFFGetField(tif, tag, &text) && text ? std::string(text) : std::string();
}

}  // namespace

std::expected<RgbRaster, std::string> read_tiff_rgb(base::ByteView file) {
  // Locals are destroyed in reverse order, so source and error, to which libtiff holds pointers,
  // outlive the handle that tif closes.
  TiffBytes source{file};
  std::string error;
  std::unique_ptr<TIFFOpenOptions, TiffOptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) return std::unexpected(std::string("out of memory"));
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), tiff_keep_error, &error);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), tiff_drop_warning, nullptr);
  // Sizes in the file decide what libtiff allocates, so a single request is capped before the file
  // is opened.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxDecodedSampleBytes));
  // In the mode, r opens for reading and m turns memory mapping off.
  std::unique_ptr<TIFF, TiffClose> tif(TIFFClientOpenExt("tiff", "rm", &source, tiff_bytes_read, tiff_bytes_write,
                                                         tiff_bytes_seek, tiff_bytes_close, tiff_bytes_size,
                                                         tiff_bytes_map, tiff_bytes_unmap, options.get()));
  auto failed = [&](std::string ours) { return std::unexpected(error.empty() ? std::move(ours) : error); };
  if (!tif) return failed("not a TIFF");

  TiffLayout l;
  std::uint16_t spp = 1, bits = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
  std::uint32_t subfile = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &l.width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &l.height);
  // The defaulted calls fill in the standard's values for absent tags. A file that states no bit
  // depth therefore counts as 1 bit and is refused below.
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SUBFILETYPE, &subfile);
  if (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric)) return failed("no photometric interpretation");
  if (subfile & FILETYPE_REDUCEDIMAGE) return failed("the first directory is a reduced-resolution image");
  // Grey means that 0 is black; the inverted kind and palette images are refused. Extra samples
  // are allowed in both accepted kinds.
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK && spp >= 1;
  const bool rgb = photometric == PHOTOMETRIC_RGB && spp >= 3;
  if (!grey && !rgb) {
    return failed(base::format("photometric {} with {} samples is neither RGB nor grey", photometric, spp));
  }
  if (bits != 8 && bits != 16) return failed(base::format("{} bits per sample: only 8 or 16 are read", bits));
  if (format != SAMPLEFORMAT_UINT) return failed(base::format("sample format {}: only unsigned integers", format));
  if (l.width == 0 || l.height == 0) return failed("no dimensions");
  // The raster here and the planes made from it.
  if (auto fits = check_picture_size(l.width, l.height, 6 + 6); !fits) return std::unexpected(fits.error());
  l.bits = bits;
  l.per_pixel = spp;
  l.kept = grey ? 1 : 3;
  // With one sample per pixel both planar settings describe the same layout, so it is read as
  // contiguous.
  l.separate = planar == PLANARCONFIG_SEPARATE && spp > 1;

  RgbRaster out;
  out.width = l.width;
  out.height = l.height;
  out.samples.resize(std::size_t{l.width} * l.height * 3);
  auto read = TIFFIsTiled(tif.get()) ? read_tiff_tiles(tif.get(), l, out) : read_tiff_strips(tif.get(), l, out);
  if (!read) return failed(read.error());
  // Samples are not widened: an 8-bit 255 is stored as 255, and this field tells the caller which
  // range applies.
  out.effective_bits = static_cast<std::uint8_t>(bits);
  std::uint16_t orientation = 0;
  // A missing or out-of-range orientation leaves the raster's own default in place.
  if (TIFFGetField(tif.get(), TIFFTAG_ORIENTATION, &orientation) && orientation >= 1 && orientation <= 8) {
    out.orientation = orientation;
  }
  out.make = tiff_text(tif.get(), TIFFTAG_MAKE);
  out.model = tiff_text(tif.get(), TIFFTAG_MODEL);
  return out;
}

}  // namespace farnu
