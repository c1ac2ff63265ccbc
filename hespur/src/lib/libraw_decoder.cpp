// libraw behind the decoder seam: the file's bytes are handed over as they lie in
// our map (no copy), and every session is released on every path.

#include <libraw/libraw.h>

#include <memory>

#include "hespur/raw_decoder.hpp"
#include "hespur/size_caps.hpp"

namespace hespur {

namespace {

// One libraw session over a buffer, recycled when dropped.
class LibrawSession {
 public:
  LibrawSession() : raw_(std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE)) {}
  LibrawSession(const LibrawSession&) = delete;
  LibrawSession& operator=(const LibrawSession&) = delete;
  ~LibrawSession() { raw_->recycle(); }

  // libraw only reads the buffer it is given.
  int open(base::ByteView file) {
    // The maker's crop of a DNG is kept in its description (libraw reads it only when asked).
    raw_->imgdata.params.raw_processing_options |= LIBRAW_PROCESSING_USE_DNG_DEFAULT_CROP;
    return raw_->open_buffer(const_cast<std::uint8_t*>(file.data()), file.size());
  }
  LibRaw& raw() { return *raw_; }

 private:
  std::unique_ptr<LibRaw> raw_;
};

constexpr int kTileSpan = 48;  // a multiple of every tile size libraw knows (2, 6, 8)

// The colour of raw pixel (r, c): libraw's pattern is anchored at the visible area.
std::uint8_t colour_at(LibRaw& raw, int r, int c) {
  const auto& s = raw.imgdata.sizes;
  const int row = ((r - s.top_margin) % kTileSpan + kTileSpan) % kTileSpan;
  const int col = ((c - s.left_margin) % kTileSpan + kTileSpan) % kTileSpan;
  const int colour = raw.COLOR(row, col);
  // The second green of an RGBG pattern is green.
  if (colour == 3 && raw.imgdata.idata.cdesc[3] == 'G') return 1;
  return static_cast<std::uint8_t>(colour);
}

void describe_tile(LibRaw& raw, DecodedRaw& out) {
  const unsigned filters = raw.imgdata.idata.filters;
  if (filters == 0) return;
  int rows = 2, cols = 2;
  if (filters == 9) {
    rows = cols = 6;
  } else if (filters >= 1000) {
    for (int r = 2; r < 8 && rows == 2; ++r) {
      for (int c = 0; c < 2; ++c) {
        if (colour_at(raw, r, c) != colour_at(raw, r % 2, c)) rows = 8;
      }
    }
  }
  out.cfa_rows = static_cast<std::uint16_t>(rows);
  out.cfa_cols = static_cast<std::uint16_t>(cols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) out.cfa_pattern.push_back(colour_at(raw, r, c));
  }
}

DecodedRaw description_of(LibRaw& raw) {
  DecodedRaw out;
  const auto& s = raw.imgdata.sizes;
  out.width = s.raw_width;
  out.height = s.raw_height;
  out.components = raw.imgdata.idata.filters != 0 ? 1 : static_cast<std::uint16_t>(raw.imgdata.idata.colors);
  describe_tile(raw, out);
  const auto& c = raw.imgdata.color;
  for (int i = 0; i < 4; ++i) out.blacks.push_back({std::int64_t{c.black} + c.cblack[i], 1});
  out.whites.push_back(c.maximum);
  const auto& crop = s.raw_inset_crop;
  const unsigned* dng_crop = c.dng_levels.default_crop;  // origin, then size
  if (crop.cwidth != 0 && crop.cheight != 0) {
    out.crop = CropRect{crop.cleft, crop.ctop, crop.cwidth, crop.cheight};
  } else if (dng_crop[2] != 0 && dng_crop[3] != 0) {
    out.crop = CropRect{dng_crop[0], dng_crop[1], dng_crop[2], dng_crop[3]};
  } else if (s.width != 0 && s.height != 0 && (s.width != s.raw_width || s.height != s.raw_height)) {
    out.crop = CropRect{s.left_margin, s.top_margin, s.width, s.height};
  }
  return out;
}

// Rows of `components` samples per pixel from a buffer of `pitch` bytes per row.
void copy_rows(const std::uint16_t* from, std::uint64_t pitch_bytes, std::uint16_t components, DecodedRaw& out) {
  const std::uint64_t row_samples = out.width * components;
  out.samples.resize(row_samples * out.height);
  const auto* base = reinterpret_cast<const std::uint8_t*>(from);
  for (std::uint64_t y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint16_t*>(base + y * pitch_bytes);
    std::copy(row, row + row_samples, out.samples.begin() + static_cast<std::ptrdiff_t>(y * row_samples));
  }
}

class Libraw final : public RawDecoder {
 public:
  std::string_view name() const override { return "libraw"; }

  std::expected<DecodedRaw, std::string> decode(base::ByteView file) const override {
    LibrawSession session;
    if (int rc = session.open(file); rc != LIBRAW_SUCCESS) return std::unexpected(std::string(LibRaw::strerror(rc)));
    LibRaw& raw = session.raw();
    const auto& s = raw.imgdata.sizes;
    if (!within_picture_caps(s.raw_width, s.raw_height, 4)) {
      return std::unexpected(std::string("the raw is over the picture size cap"));
    }
    if (int rc = raw.unpack(); rc != LIBRAW_SUCCESS) return std::unexpected(std::string(LibRaw::strerror(rc)));
    DecodedRaw out = description_of(raw);
    const auto& d = raw.imgdata.rawdata;
    const std::uint64_t pitch = d.sizes.raw_pitch;
    const auto fits = [&](std::uint64_t components) { return pitch >= out.width * components * 2; };
    if (d.float_image != nullptr || d.float3_image != nullptr || d.float4_image != nullptr) {
      out.floating = true;
    } else if (d.raw_image != nullptr && fits(1)) {
      out.components = 1;
      copy_rows(d.raw_image, pitch, 1, out);
    } else if (d.color3_image != nullptr && fits(3)) {
      out.components = 3;
      copy_rows(&d.color3_image[0][0], pitch, 3, out);
    } else if (d.color4_image != nullptr && fits(4)) {
      out.components = 4;
      copy_rows(&d.color4_image[0][0], pitch, 4, out);
    } else {
      return std::unexpected(std::string("no pixel data of the raw's size"));
    }
    return out;
  }

  std::optional<DecodedRaw> describe(base::ByteView file) const override {
    LibrawSession session;
    if (session.open(file) != LIBRAW_SUCCESS) return std::nullopt;
    return description_of(session.raw());
  }
};

}  // namespace

const RawDecoder& libraw_decoder() {
  static const Libraw decoder;
  return decoder;
}

}  // namespace hespur
