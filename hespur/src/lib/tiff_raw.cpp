// TIFF-structured raws: the directory walk, the values kept at offsets, then the
// strip read straight from the file or the decoder's samples.

#include <algorithm>
#include <bit>

#include "base/utf8.hpp"
#include "hespur/camera_raw.hpp"
#include "hespur/size_caps.hpp"
#include "hespur/unpack.hpp"
#include "levels.hpp"
#include "say.hpp"
#include "tiff_bytes.hpp"

namespace hespur {

namespace {

using namespace detail;

// Applies the directory at `offset`; nothing when it cannot be read whole.
std::optional<RawIfd> walk_ifd(const RawSource& src, std::uint32_t offset, RawImage meta, bool be) {
  std::uint8_t count_bytes[2];
  if (!src.read_at(offset, count_bytes)) return std::nullopt;
  const std::uint16_t count = tiff_u16(count_bytes, be);
  // The count has 16 bits, so at most 65535 × 12 = 786420 bytes are allocated before the read
  // shows that the file holds them.
  base::Bytes entries(std::size_t{count} * 12);
  if (!src.read_at(std::uint64_t{offset} + 2, entries)) return std::nullopt;
  return read_raw_ifd(count, entries, std::move(meta), be);
}

// Bytes at an offset, allocated only once the file is known to hold them.
std::optional<base::Bytes> read_bytes(const RawSource& src, std::uint64_t offset, std::uint64_t count) {
  if (offset > src.size() || count > src.size() - offset) return std::nullopt;
  base::Bytes out(count);
  if (!src.read_at(offset, out)) return std::nullopt;
  return out;
}

// Text that is not UTF-8 fails like a short read, and through read_deferred that rejects the whole
// file. Inline text of that kind is merely ignored.
std::optional<std::string> read_text(const RawSource& src, std::uint32_t offset, std::uint32_t length) {
  auto bytes = read_bytes(src, offset, length);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  if (!valid_utf8(text)) return std::nullopt;
  return text;
}

// The first value of a list of BYTE, SHORT or LONG at `offset`.
std::optional<std::uint32_t> read_first(const RawSource& src, std::uint32_t offset, std::uint16_t type, bool be) {
  // Only the first element is read: a SHORT list of 14, 14, 14 takes two bytes and gives 14.
  const std::size_t width = type == kByte ? 1 : type == kLong ? 4 : 2;
  auto bytes = read_bytes(src, offset, width);
  if (!bytes) return std::nullopt;
  if (width == 1) return (*bytes)[0];
  return width == 4 ? tiff_u32(bytes->data(), be) : tiff_u16(bytes->data(), be);
}

// Four rationals of 8 bytes make up the 32. Equal levels are kept as they are; 512, 512, 514 and
// 514 give their mean, 513, with a warning.
bool read_black_rationals(const RawSource& src, RawImage& meta) {
  auto bytes = read_bytes(src, meta.black_offset, 32);
  if (!bytes) return false;
  float q[4];
  for (int i = 0; i < 4; ++i) {
    const auto num = tiff_i32(bytes->data() + 8 * i, meta.big_endian);
    const auto den = tiff_i32(bytes->data() + 8 * i + 4, meta.big_endian);
    q[i] = static_cast<float>(num) / static_cast<float>(den);
  }
  if (q[0] == q[1] && q[1] == q[2] && q[2] == q[3]) {
    meta.black_level = q[0];
  } else {
    say(std::string("Non-uniform black levels. This colour profile may not map properly."));
    meta.black_level = (q[0] + q[1] + q[2] + q[3]) / 4.0f;
  }
  return true;
}

// NULs go before white space, so a text padded with a blank and then NULs loses the blank too.
std::string signature_text(base::ByteView bytes) {
  std::string text = base::utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return std::string(base::trim_white_space(text));
}

// The values that lie elsewhere in the file; false when one that must be read cannot be.
bool read_deferred(const RawSource& src, RawImage& meta) {
  // Runs after the whole walk, on the offsets that are left; 0 means nothing to fetch. Text, black
  // levels, depth, sample format and pattern must be readable once recorded, but a matrix or
  // signature that cannot be read is just left out.
  const bool be = meta.big_endian;
  if (meta.make_offset != 0) {
    auto t = read_text(src, meta.make_offset, meta.make_length);
    if (!t) return false;
    meta.make = std::move(*t);
  }
  if (meta.model_offset != 0) {
    auto t = read_text(src, meta.model_offset, meta.model_length);
    if (!t) return false;
    meta.model = std::move(*t);
  }
  if (meta.black_count == 4 && meta.black_type == kRational && !read_black_rationals(src, meta)) return false;
  if (meta.bits_offset != 0) {
    auto v = read_first(src, meta.bits_offset, meta.bits_type, be);
    if (!v) return false;
    meta.bits_per_sample = static_cast<std::uint8_t>(*v & 0xFF);
  }
  if (meta.sample_format_offset != 0) {
    auto v = read_first(src, meta.sample_format_offset, meta.sample_format_type, be);
    if (!v) return false;
    meta.sample_format = static_cast<std::uint16_t>(*v);
  }
  // Patterns of up to 4 bytes were taken inline with the count reset to 0, so this fetches longer
  // ones, such as the 36 bytes of a 6×6 tile.
  if (meta.cfa_count > 4) {
    auto bytes = read_bytes(src, meta.cfa_offset, meta.cfa_count);
    if (!bytes) return false;
    meta.cfa_pattern = std::move(*bytes);
  }
  std::optional<Matrix3>* matrices[4] = {&meta.color_matrix_1, &meta.color_matrix_2, &meta.camera_calibration_1,
                                         &meta.camera_calibration_2};
  for (int i = 0; i < 4; ++i) {
    if (meta.matrix_offsets[i] != 0) *matrices[i] = read_rational_matrix(src, meta.matrix_offsets[i], be);
  }
  if (meta.signature_count > 0) {
    if (meta.signature_count < 5) {
      meta.calibration_signature = signature_text(base::ByteView(meta.signature_inline).first(meta.signature_count));
    } else if (auto bytes = read_bytes(src, meta.signature_offset, meta.signature_count)) {
      meta.calibration_signature = signature_text(*bytes);
    }
  }
  return true;
}

// IFD0 and its direct sub-IFDs into one record, with the full-resolution strip offset.
std::optional<std::pair<RawImage, std::uint32_t>> read_metadata(const RawSource& src, bool be, std::uint32_t ifd0) {
  // This one record is moved into each directory in turn and back out, so every directory builds
  // on those before it.
  RawImage meta;
  meta.big_endian = be;
  auto first = walk_ifd(src, ifd0, std::move(meta), be);
  if (!first) return std::nullopt;
  std::uint32_t strip = first->strip_offset;
  meta = std::move(first->meta);
  if (first->sub_ifd_count > 0) {
    std::vector<std::uint32_t> subs;
    if (first->sub_ifd_count == 1) {
      subs.push_back(first->sub_ifds);
    } else {
      // Widened before the multiplication: in 32 bits, a count of 2^30 times 4 would wrap to 0.
      // read_bytes then refuses a list longer than the file.
      auto list = read_bytes(src, first->sub_ifds, std::uint64_t{first->sub_ifd_count} * 4);
      if (!list) return std::nullopt;
      for (std::uint32_t i = 0; i < first->sub_ifd_count; ++i) subs.push_back(tiff_u32(list->data() + 4 * i, be));
    }
    for (std::uint32_t sub : subs) {
      auto walked = walk_ifd(src, sub, std::move(meta), be);
      // One unreadable sub-directory ends the read, as the record was already moved into the walk.
      if (!walked) return std::nullopt;
      meta = std::move(walked->meta);
      // The last full-resolution directory supplies the strip; reduced images leave it alone.
      if (walked->full_resolution) strip = walked->strip_offset;
    }
  }
  if (!read_deferred(src, meta)) return std::nullopt;
  return std::pair{std::move(meta), strip};
}

// ceil(channels × bits × width × height / 8), or nothing when it overflows.
std::optional<std::uint64_t> strip_bytes(std::uint64_t channels, std::uint64_t bits, std::uint64_t w,
                                         std::uint64_t h) {
  // Three 14-bit samples take 42 bits: 42 / 8 is 5, and the remainder adds a sixth byte. Testing
  // the remainder avoids the overflow that adding 7 first could cause.
  std::uint64_t v = channels;
  if (__builtin_mul_overflow(v, bits, &v) || __builtin_mul_overflow(v, w, &v) || __builtin_mul_overflow(v, h, &v)) {
    return std::nullopt;
  }
  return v / 8 + (v % 8 != 0);
}

// True means refuse. It is asked before the strip is read, so an oversized picture costs no sample
// memory.
bool refuse_over_caps(std::string_view name, const RawImage& meta, std::uint64_t channels) {
  if (within_picture_caps(meta.width, meta.height, channels)) return false;
  say("hespur: {}: {}×{} with {} samples per pixel is over the picture size cap", name, meta.width, meta.height,
      channels);
  return true;
}

// Filters out an empty crop, which would otherwise replace the one already in the metadata.
std::optional<CropRect> usable_crop(const std::optional<CropRect>& crop) {
  if (crop && crop->width != 0 && crop->height != 0) return crop;
  return std::nullopt;
}

// Samples straight from the one uncompressed strip; nothing on a short read.
std::optional<RawImage> read_direct(const RawSource& src, RawImage meta, std::uint32_t strip, std::string_view name,
                                    const RawDecoder& decoder) {
  // A mosaic that states 0 samples per pixel is counted as having one.
  const std::uint64_t channels = meta.rgb ? 3 : std::max<std::uint16_t>(meta.samples_per_pixel, 1);
  if (refuse_over_caps(name, meta, channels)) return std::nullopt;
  const auto count = strip_bytes(channels, meta.bits_per_sample, meta.width, meta.height);
  if (!count) return std::nullopt;
  auto bytes = read_bytes(src, strip, *count);
  if (!bytes) return std::nullopt;
  // 16-bit samples follow the file's byte order, while other depths are a bit stream read from the
  // high bit down, whatever that order is.
  if (meta.bits_per_sample == 16) {
    meta.samples = unpack_u16_pairs(*bytes, meta.big_endian);
  } else {
    // The number of samples comes from the bytes: 6 bytes at 14 bits give 48 / 14 = 3. The depth
    // cannot be 0, as read_tiff_raw has already refused that.
    meta.samples = unpack_msb_first(*bytes, meta.bits_per_sample, *count * 8 / meta.bits_per_sample);
  }
  // Frees the packed strip before the decoder opens the file, so both need not be in memory
  // together.
  bytes.reset();
  if (auto view = src.view()) {
    // The decoder adds nothing but a crop on this path; without a view or a description the
    // samples still stand.
    if (auto described = decoder.describe(*view)) {
      if (auto crop = usable_crop(described->crop)) meta.maker_crop = crop;
    }
  }
  return meta;
}

// Decodes from the mapped file and merges the result into the parsed metadata. For a DNG the
// parsed tags stay in force and the decoder supplies samples and crop; for other files its size,
// components, pattern and levels replace the parsed ones.
std::optional<RawImage> read_decoded(const RawSource& src, RawImage meta, std::string_view name,
                                     const RawDecoder& decoder) {
  auto view = src.view();
  std::expected<DecodedRaw, std::string> decoded =
      view ? decoder.decode(*view) : std::unexpected(std::string("the file could not be mapped"));
  if (!decoded) {
    say("{} failed to decode {}: {}", decoder.name(), name, decoded.error());
    return std::nullopt;
  }
  if (decoded->floating) {
    say("{} returned float data; expected integer u16", decoder.name());
    return std::nullopt;
  }
  meta.samples = std::move(decoded->samples);
  if (auto crop = usable_crop(decoded->crop)) meta.maker_crop = crop;
  if (!meta.dng) {
    meta.width = decoded->width;
    meta.height = decoded->height;
    meta.samples_per_pixel = decoded->components;
    meta.rgb = decoded->components == 3;
    if (decoded->components == 1) {
      meta.cfa_cols = std::max<std::uint16_t>(decoded->cfa_cols, 1);
      meta.cfa_rows = std::max<std::uint16_t>(decoded->cfa_rows, 1);
      meta.cfa_pattern = decoded->cfa_pattern;
    }
    double sum = 0.0;
    std::uint64_t n = 0;
    for (const auto& b : decoded->blacks) {
      // Levels with a zero denominator are left out of the mean: 512, 512, 512 and 516 give 513.
      // If none is usable, the parsed level stays.
      if (b.denominator == 0) continue;
      sum += static_cast<double>(b.numerator) / static_cast<double>(b.denominator);
      ++n;
    }
    if (n > 0) meta.black_level = static_cast<float>(sum / static_cast<double>(n));
    if (!decoded->whites.empty()) {
      // The largest white level sets the depth: 16383 has a bit width of 14, 16384 one of 15. The
      // clamp keeps it within the 16 bits of a sample.
      const std::uint32_t top = *std::max_element(decoded->whites.begin(), decoded->whites.end());
      meta.white_level = static_cast<float>(top);
      meta.effective_bits = static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::bit_width(top)), 1, 16));
    }
  }
  // Only a DNG can fail here, since other files have just taken over the decoder's size.
  if (decoded->width != meta.width || decoded->height != meta.height) {
    say("{} dimensions {}×{} disagree with parsed metadata {}×{}", decoder.name(), decoded->width, decoded->height,
        meta.width, meta.height);
    return std::nullopt;
  }
  return meta;
}

// Direct only for samples we can read as they lie: one uncompressed strip of unsigned
// integers of at most 16 bits, and RGB only as three samples per pixel.
bool direct_readable(const RawImage& meta, std::uint32_t strip) {
  // A strip of 0 means read_raw_ifd found no single LONG offset.
  return strip != 0 && !meta.compressed && meta.bits_per_sample <= 16 && meta.sample_format == 1 &&
         (!meta.rgb || meta.samples_per_pixel == 3);
}

}  // namespace

// Nine pairs of 4-byte integers, numerator first, make the 72 bytes; 5000 over 10000 gives 0.5. A
// short read gives no matrix at all, not a partial one.
std::optional<Matrix3> read_rational_matrix(const RawSource& source, std::uint32_t offset, bool big_endian) {
  std::uint8_t bytes[72];
  if (!source.read_at(offset, bytes)) return std::nullopt;
  Matrix3 m{};
  for (int i = 0; i < 9; ++i) {
    m[i] = static_cast<float>(tiff_i32(bytes + 8 * i, big_endian)) /
           static_cast<float>(tiff_i32(bytes + 8 * i + 4, big_endian));
  }
  return m;
}

// Runs header, directories, levels, pixels and a final count check in that order, and gives
// nothing as soon as one step fails. `name` is used only in messages.
std::optional<RawImage> read_tiff_raw(const RawSource& source, std::string_view name, const RawDecoder& decoder) {
  std::uint8_t header[8];
  if (!source.read_at(0, header)) return std::nullopt;
  bool be = false;
  // "II" marks little-endian and "MM" big-endian, followed by 42 in that order; a header with any
  // other number is refused.
  if (header[0] == 0x49 && header[1] == 0x49 && header[2] == 0x2A && header[3] == 0x00) {
    be = false;
  } else if (header[0] == 0x4D && header[1] == 0x4D && header[2] == 0x00 && header[3] == 0x2A) {
    be = true;
  } else {
    return std::nullopt;
  }
  auto parsed = read_metadata(source, be, tiff_u32(header + 4, be));
  if (!parsed) return std::nullopt;
  auto& [meta, strip] = *parsed;
  if (meta.bits_per_sample == 0 || meta.width == 0 || meta.height == 0) return std::nullopt;
  // Works on the parsed tags: 16-bit storage with a white level of 16383 leaves 14 effective bits.
  // read_decoded may still replace both values for a file that is not a DNG.
  settle_levels(meta);
  auto raw = direct_readable(meta, strip) ? read_direct(source, std::move(meta), strip, name, decoder)
                                          : read_decoded(source, std::move(meta), name, decoder);
  if (!raw) return std::nullopt;
  // Images of four components end here: rgb is false for them, so they hold four times the wanted
  // count.
  const std::uint64_t per_pixel = raw->rgb ? 3 : 1;
  std::uint64_t want = 0;
  if (__builtin_mul_overflow(raw->width, raw->height, &want) || __builtin_mul_overflow(want, per_pixel, &want) ||
      raw->samples.size() != want) {
    say("hespur: pixel count {} != width*height*samples {}*{}*{}", raw->samples.size(), raw->width, raw->height,
        per_pixel);
    return std::nullopt;
  }
  return raw;
}

}  // namespace hespur
