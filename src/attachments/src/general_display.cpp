// The general picture decoders for display: JPEG (with libjpeg-turbo's DCT scaling
// as the fast thumbnail), PNG, WebP, GIF (its first frame) and TIFF photographs,
// each into 8-bit RGB after its size was held to the picture caps.
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <gif_lib.h>
#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "display_steps.hpp"
#include "farnu/limits.hpp"
#include "farnu/photo_sources.hpp"
#include "qorvat/attachments/display_image.hpp"
#include "qorvat/attachments/working_colour.hpp"

namespace qorvat::attachments {
namespace {

using detail::Rgb8Picture;

// Input too short for the prefix is no match: four bytes at offset 8 need at least 12. The size
// test has to come first, since std::equal does not check the end of bytes.
bool has_prefix(base::ByteView bytes, std::initializer_list<std::uint8_t> prefix, std::size_t at = 0) {
  return bytes.size() >= at + prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin() + at);
}

// bytes_per_pixel covers the full-size buffers held together, such as 4 + 3 in png_rgb for RGBA
// and RGB, so a further buffer in a decoder has to be added to its figure. Sides of zero fail
// here.
bool fits_caps(std::uint64_t w, std::uint64_t h, std::uint64_t bytes_per_pixel) {
  return w > 0 && h > 0 && farnu::check_picture_size(w, h, bytes_per_pixel).has_value();
}

// Where the picture's bounds lie after the reduction: twice the target size, in
// the stored (not yet turned) orientation.
struct ReduceBound {
  std::uint64_t width = 0, height = 0;
};

ReduceBound reduce_bound(std::uint64_t stored_w, std::uint64_t stored_h, std::uint16_t orientation,
                         std::uint64_t max_side) {
  // The target is worked out upright, then turned back to match the stored rows. For a picture
  // stored 4000 x 3000 but shown on its side, with an upright target of 384 x 512, the bound is
  // 1024 x 768.
  const bool swap = detail::orientation_swaps_sides(orientation);
  const PixelSize t = display_target_size(swap ? stored_h : stored_w, swap ? stored_w : stored_h, max_side);
  return swap ? ReduceBound{2 * t.height, 2 * t.width} : ReduceBound{2 * t.width, 2 * t.height};
}

// --- JPEG ---

struct JpegErrors {
  // Has to stay the first member: libjpeg only knows the address of mgr, and jpeg_fail casts it
  // back to the whole JpegErrors to reach jump.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg's error_exit must not return, so control goes back to the setjmp in jpeg_rgb, whose
// stack frame must still be active. The jump runs no destructors on the way.
[[noreturn]] void jpeg_fail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }
// Takes the place of libjpeg's printing to stderr; after a warning, decoding goes on.
void jpeg_quiet(j_common_ptr) {}

// A progressive JPEG may hold any number of scans, each a pass over the whole
// picture: a few bytes could keep the worker busy for minutes. Real files have a
// handful; past this many the file is refused.
constexpr int kMaxJpegScans = 500;

// Runs as the progress monitor, which libjpeg calls repeatedly while it works, so scan 501 ends
// the decode through the same jump as a decoding error.
void jpeg_scan_guard(j_common_ptr cinfo) {
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxJpegScans) jpeg_fail(cinfo);
}

// libjpeg-turbo scales by M/8 while decoding: the largest M whose output fits the
// bound (8 when the picture fits as it is, 1 when even 1/8 does not).
unsigned jpeg_scale_eighths(std::uint64_t w, std::uint64_t h, ReduceBound bound) {
  // A 4000 x 3000 picture with a bound of 1024 x 768 gives 500 x 375 for m = 1, 1000 x 750 for m =
  // 2 and 1500 x 1125 for m = 3, so 2 is returned. Adding 7 rounds up, as libjpeg does for its
  // output size.
  unsigned best = 1;
  for (unsigned m = 1; m <= 8; ++m) {
    if ((w * m + 7) / 8 <= bound.width && (h * m + 7) / 8 <= bound.height) best = m;
  }
  return best;
}

// Everything with a destructor lives in `out`, made before the jump point, so the
// decoder's long jump skips none.
bool jpeg_rgb(base::ByteView file, std::uint64_t max_side, std::uint16_t orientation, Rgb8Picture& out) {
  jpeg_decompress_struct cinfo{};
  JpegErrors errors{};
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = jpeg_fail;
  errors.mgr.output_message = jpeg_quiet;
  // The error handlers are set before this, since creation can already fail. setjmp returns 0 on
  // the first pass and 1 when jpeg_fail jumps; out may then be partly filled, and the caller drops
  // it.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  // The coefficients a multi-scan file keeps count against the sample cap too; above
  // it the library refuses (it has no backing store) instead of allocating.
  cinfo.mem->max_memory_to_use = static_cast<long>(farnu::kMaxDecodedSampleBytes);
  jpeg_progress_mgr progress{};
  progress.progress_monitor = jpeg_scan_guard;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  // The header gives the full size before pixel memory is taken, and the cap applies to that size
  // even when the decode will be scaled down.
  if (!fits_caps(cinfo.image_width, cinfo.image_height, 3)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // libjpeg has no conversion from CMYK to RGB, so a CMYK file fails in jpeg_start_decompress and
  // ends in false by way of the jump.
  cinfo.out_color_space = JCS_RGB;
  cinfo.scale_num = jpeg_scale_eighths(cinfo.image_width, cinfo.image_height,
                                       reduce_bound(cinfo.image_width, cinfo.image_height, orientation, max_side));
  cinfo.scale_denom = 8;
  if (cinfo.scale_num < 8) {
    // A thumbnail that is averaged down further: the fast transform and plain
    // chroma upsampling lose nothing the average would keep.
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
  }
  jpeg_start_decompress(&cinfo);
  out.width = cinfo.output_width;
  out.height = cinfo.output_height;
  // The unscaled size travels along, because display_general takes its bound and aspect from it.
  out.source_width = cinfo.image_width;
  out.source_height = cinfo.image_height;
  const std::size_t row = std::size_t{cinfo.output_width} * 3;
  if (cinfo.output_components != 3 || out.width == 0 || out.height == 0) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  out.rgb.resize(row * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW line = out.rgb.data() + row * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// --- PNG ---

std::optional<Rgb8Picture> png_rgb(base::ByteView file) {
  // This simplified libpng interface reports failure by return value, so no jump point is needed
  // and objects with destructors may live in this function.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return std::nullopt;
  // The RGBA the decoder writes and the RGB kept of it.
  if (!fits_caps(image.width, image.height, 4 + 3)) {
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  base::Bytes rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  Rgb8Picture out{base::Bytes(std::size_t{image.width} * image.height * 3), image.width, image.height, image.width,
                  image.height};
  for (std::size_t i = 0; i < std::size_t{image.width} * image.height; ++i) {
    std::memcpy(out.rgb.data() + 3 * i, rgba.data() + 4 * i, 3);  // alpha dropped
  }
  return out;
}

// A 16-bit RGB or RGBA PNG read by libpng's row interface; every object with a
// destructor lives outside the jump.
struct PngMemory {
  base::ByteView bytes;
  std::size_t at = 0;
};

// libpng expects exactly n bytes or no return at all: a short input goes through png_error to the
// jump point in png_rgb16_into. at does not pass the size, so the subtraction cannot wrap.
void png_memory_read(png_structp png, png_bytep to, png_size_t n) {
  auto* in = static_cast<PngMemory*>(png_get_io_ptr(png));
  if (n > in->bytes.size() - in->at) png_error(png, "truncated");
  std::memcpy(to, in->bytes.data() + in->at, n);
  in->at += n;
}

void png_quiet(png_structp, png_const_charp) {}

// out and row belong to the caller, so a jump out of libpng skips no destructor. Only 16-bit RGB
// and RGBA without interlace are taken; an interlaced file would need several passes, and the loop
// here makes one.
bool png_rgb16_into(base::ByteView file, Rgb16Picture& out, std::vector<std::uint16_t>& row) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, png_quiet);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  PngMemory input{file};
  // One test covers both a failed info struct and a later jump; in the first case there is no info
  // to destroy.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, &input, png_memory_read);
  png_read_info(png, info);
  const auto w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  const int colour = png_get_color_type(png, info);
  const bool rgb16 = png_get_bit_depth(png, info) == 16 && (colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_RGBA);
  if (!rgb16 || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE || !fits_caps(w, h, 6 + 8)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  const std::size_t channels = colour == PNG_COLOR_TYPE_RGBA ? 4 : 3;
  out.width = w;
  out.height = h;
  out.rgb.resize(std::size_t{w} * h * 3);
  row.resize(std::size_t{w} * channels);
  for (std::uint32_t y = 0; y < h; ++y) {
    png_read_row(png, reinterpret_cast<png_bytep>(row.data()), nullptr);
    // PNG samples are big-endian.
    for (std::size_t x = 0; x < w; ++x) {
      for (std::size_t c = 0; c < 3; ++c) {
        // Joined byte by byte, so the host's byte order does not matter: 0x12 then 0x34 gives
        // 0x1234. An alpha sample is stepped over by way of channels.
        const auto* b = reinterpret_cast<const std::uint8_t*>(&row[x * channels + c]);
        out.rgb[(std::size_t{y} * w + x) * 3 + c] = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// --- WebP ---

std::optional<Rgb8Picture> webp_rgb(base::ByteView file) {
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(file.data(), file.size(), &features) != VP8_STATUS_OK) return std::nullopt;
  if (!fits_caps(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height), 3)) {
    return std::nullopt;
  }
  Rgb8Picture out{base::Bytes(std::size_t(features.width) * std::size_t(features.height) * 3),
                  static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height),
                  static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height)};
  if (WebPDecodeRGBInto(file.data(), file.size(), out.rgb.data(), out.rgb.size(), features.width * 3) == nullptr) {
    return std::nullopt;
  }
  return out;
}

// --- GIF: the first frame over the logical screen ---

struct GifInput {
  base::ByteView bytes;
  std::size_t at = 0;
};

// Unlike png_memory_read, this hands over whatever is left at the end; giflib takes a count below
// the request as a read error, and gif_rgb then gives up.
int gif_read(GifFileType* gif, GifByteType* to, int n) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), in->bytes.size() - in->at);
  std::memcpy(to, in->bytes.data() + in->at, take);
  in->at += take;
  return static_cast<int>(take);
}

struct GifClose {
  void operator()(GifFileType* g) const { DGifCloseFile(g, nullptr); }
};

// Walks the records up to the first image and returns from there, so later frames are not read. A
// file that ends or fails before that gives nullopt. input is declared before gif and so outlives
// the handle that points to it.
std::optional<Rgb8Picture> gif_rgb(base::ByteView file) {
  GifInput input{file};
  int error = 0;
  std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&input, gif_read, &error));
  if (!gif) return std::nullopt;
  const std::uint64_t sw = static_cast<std::uint64_t>(std::max(gif->SWidth, 0));
  const std::uint64_t sh = static_cast<std::uint64_t>(std::max(gif->SHeight, 0));
  // The frame's indices and the screen's RGB.
  if (!fits_caps(sw, sh, 1 + 3)) return std::nullopt;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return std::nullopt;
    if (type == TERMINATE_RECORD_TYPE) return std::nullopt;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif.get(), &code, &ext) != GIF_OK) return std::nullopt;
      // The sub-blocks have to be read through to reach the next record. Their contents are
      // dropped, the graphic control with its transparent index included, so such pixels take
      // their palette colour.
      while (ext != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &ext) != GIF_OK) return std::nullopt;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) != GIF_OK) return std::nullopt;
    const GifImageDesc& d = gif->Image;
    // The frame's own palette goes before the global one.
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    // The frame states its size apart from the screen's and may be larger, so it is held to the
    // caps again before indices is allocated.
    if (map == nullptr || d.Width <= 0 || d.Height <= 0 || !fits_caps(std::uint64_t(d.Width), std::uint64_t(d.Height), 1)) {
      return std::nullopt;
    }
    const std::size_t fw = std::size_t(d.Width), fh = std::size_t(d.Height);
    std::vector<GifPixelType> indices(fw * fh);
    // Interlaced frames come in four passes of rows.
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    std::vector<std::size_t> order;
    if (d.Interlace) {
      for (int pass = 0; pass < 4; ++pass) {
        // With 10 rows the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9; lines arrive that way and each
        // is stored at its final row.
        for (std::size_t r = std::size_t(kStart[pass]); r < fh; r += std::size_t(kStep[pass])) order.push_back(r);
      }
    } else {
      for (std::size_t r = 0; r < fh; ++r) order.push_back(r);
    }
    for (const std::size_t r : order) {
      if (DGifGetLine(gif.get(), indices.data() + r * fw, d.Width) != GIF_OK) return std::nullopt;
    }
    // Zero-filled, so whatever the frame does not cover stays black.
    Rgb8Picture out{base::Bytes(sw * sh * 3, 0), static_cast<std::uint32_t>(sw), static_cast<std::uint32_t>(sh),
                    static_cast<std::uint32_t>(sw), static_cast<std::uint32_t>(sh)};
    for (std::size_t y = 0; y < fh; ++y) {
      const std::size_t oy = std::size_t(d.Top) + y;
      if (d.Top < 0 || oy >= sh) continue;
      for (std::size_t x = 0; x < fw; ++x) {
        // A frame may hang over the screen: with Left 90, 20 columns and a screen 100 wide,
        // columns 0 to 9 land on 90 to 99 and the rest are skipped.
        const std::size_t ox = std::size_t(d.Left) + x;
        if (d.Left < 0 || ox >= sw) continue;
        const int index = indices[y * fw + x];
        // An index past the palette would read beyond Colors; the pixel stays black.
        if (index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        std::uint8_t* to = out.rgb.data() + (oy * sw + ox) * 3;
        to[0] = c.Red;
        to[1] = c.Green;
        to[2] = c.Blue;
      }
    }
    return out;
  }
}

// --- TIFF photographs (farnu's libtiff reader holds them to the caps) ---

std::optional<Rgb8Picture> tiff_rgb(base::ByteView file, std::uint16_t& orientation) {
  auto raster = farnu::read_tiff_rgb(file);
  if (!raster || raster->width == 0 || raster->height == 0) return std::nullopt;
  orientation = raster->orientation;
  // Brings samples down to 8 bits: 12 effective bits shift by 4 (4095 becomes 255), 16 by 8, and 8
  // not at all. Other depths shift by 8. The min below holds samples above their stated depth:
  // 5000 at 12 bits gives 312, then 255.
  const int shift = raster->effective_bits > 8 && raster->effective_bits <= 16 ? raster->effective_bits - 8
                    : raster->effective_bits == 8                             ? 0
                                                                              : 8;
  Rgb8Picture out{base::Bytes(raster->samples.size()), static_cast<std::uint32_t>(raster->width),
                  static_cast<std::uint32_t>(raster->height), static_cast<std::uint32_t>(raster->width),
                  static_cast<std::uint32_t>(raster->height)};
  for (std::size_t i = 0; i < raster->samples.size(); ++i) {
    out.rgb[i] = static_cast<std::uint8_t>(std::min<unsigned>(raster->samples[i] >> shift, 255));
  }
  return out;
}

// The picture of whichever general decoder the first bytes name, decoded within
// max_side (libjpeg-turbo's scaling), with the Exif orientation it states.
std::optional<Rgb8Picture> decode_general_rgb8(base::ByteView bytes, std::uint64_t max_side, std::uint16_t& orientation) {
  std::optional<Rgb8Picture> picture;
  orientation = 1;
  if (has_prefix(bytes, {0xFF, 0xD8, 0xFF})) {
    // Read before decoding, since the scaling bound depends on whether the sides swap.
    orientation = farnu::jpeg_exif_orientation(bytes).value_or(1);
    Rgb8Picture px;
    if (jpeg_rgb(bytes, max_side, orientation, px)) picture = std::move(px);
  } else if (has_prefix(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {
    picture = png_rgb(bytes);
  } else if (has_prefix(bytes, {'R', 'I', 'F', 'F'}) && has_prefix(bytes, {'W', 'E', 'B', 'P'}, 8)) {
    orientation = farnu::webp_exif_orientation(bytes).value_or(1);
    picture = webp_rgb(bytes);
  } else if (has_prefix(bytes, {'G', 'I', 'F', '8'})) {
    picture = gif_rgb(bytes);
  } else if (has_prefix(bytes, {'I', 'I', 42, 0}) || has_prefix(bytes, {'M', 'M', 0, 42})) {
    picture = tiff_rgb(bytes, orientation);
  }
  if (picture && (picture->width == 0 || picture->height == 0)) return std::nullopt;
  return picture;
}

}  // namespace

// Testing the format first lets the caller tell an unknown format from a picture that fails to
// decode or breaks a cap. The max_side passed on is far above the 65535 a JPEG side can reach.
std::expected<UprightPicture, std::string> decode_general_upright(base::ByteView bytes) {
  if (general_format_of(bytes) == GeneralFormat::none) return std::unexpected(std::string("unrecognised image format"));
  std::uint16_t orientation = 1;
  auto picture = decode_general_rgb8(bytes, std::numeric_limits<std::uint32_t>::max(), orientation);
  if (!picture) return std::unexpected(std::string("the picture does not decode, or exceeds the picture caps"));
  picture = detail::apply_orientation(std::move(*picture), orientation);
  return UprightPicture{std::move(picture->rgb), picture->width, picture->height};
}

// An 8-bit, grey, palette or interlaced PNG gives nullopt too, so nullopt does not mean that the
// file is broken.
std::optional<Rgb16Picture> decode_png_rgb16(base::ByteView bytes) {
  if (!has_prefix(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return std::nullopt;
  Rgb16Picture out;
  std::vector<std::uint16_t> row;
  if (!png_rgb16_into(bytes, out, row)) return std::nullopt;
  return out;
}

// These tests mirror those in decode_general_rgb8, and a format added to one is needed in the
// other. RIFF alone is not enough, as WAV shares it; GIF8 covers both 87a and 89a; TIFF has a
// little-endian and a big-endian mark.
GeneralFormat general_format_of(base::ByteView bytes) noexcept {
  if (has_prefix(bytes, {0xFF, 0xD8, 0xFF})) return GeneralFormat::jpeg;
  if (has_prefix(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return GeneralFormat::png;
  if (has_prefix(bytes, {'R', 'I', 'F', 'F'}) && has_prefix(bytes, {'W', 'E', 'B', 'P'}, 8)) return GeneralFormat::webp;
  if (has_prefix(bytes, {'G', 'I', 'F', '8'})) return GeneralFormat::gif;
  if (has_prefix(bytes, {'I', 'I', 42, 0}) || has_prefix(bytes, {'M', 'M', 0, 42})) return GeneralFormat::tiff;
  return GeneralFormat::none;
}

// The picture is first reduced in 8 bits, which keeps the float copy small, then turned, made
// linear and averaged to the target. The average has to see linear light, so the square roots are
// taken only after it.
std::optional<DisplayImage> display_general(base::ByteView bytes, std::uint64_t max_side) {
  std::uint16_t orientation = 1;
  std::optional<Rgb8Picture> picture = decode_general_rgb8(bytes, max_side, orientation);
  if (!picture || picture->width == 0 || picture->height == 0) return std::nullopt;
  // Still in stored orientation, as the turn comes after the reduction; exchanging those two steps
  // would need the bound's sides swapped as well.
  const ReduceBound bound = reduce_bound(picture->source_width, picture->source_height, orientation, max_side);
  picture = detail::reduce_to_fit(std::move(*picture), bound.width, bound.height);
  picture = detail::apply_orientation(std::move(*picture), orientation);
  std::vector<float> linear = srgb8_to_working_linear(picture->rgb, picture->width, picture->height);
  // Swapping with an empty buffer gives the memory back before the resampling allocates its
  // output; clear() would keep it.
  base::Bytes().swap(picture->rgb);
  // Target size from the whole picture's (turned) size, so the aspect is the source's.
  const PixelSize target = display_target_size(picture->source_width, picture->source_height, max_side);
  DisplayImage out;
  out.rgb = resample_area_average(linear, picture->width, picture->height, target.width, target.height);
  encode_square_roots(out.rgb);
  out.width = target.width;
  out.height = target.height;
  out.source_width = picture->source_width;
  out.source_height = picture->source_height;
  return out;
}

}  // namespace qorvat::attachments
