/*
 * Decodes a WebP file to 8-bit RGB or RGBA, then turns it into linear planes with a colour source
 * and an orientation. The header is read first, so an oversized picture is refused before the
 * pixel buffer is allocated. A decoding failure is returned as text, while a missing ICC chunk
 * just leads to the assumed sRGB source.
 */
#include <webp/decode.h>
#include <webp/demux.h>

#include "base/format.hpp"
#include "farnu/convert.hpp"
#include "farnu/idt.hpp"
#include "farnu/limits.hpp"
#include "farnu/photo_sources.hpp"

namespace farnu {

namespace {

std::string webp_status_text(VP8StatusCode s) {
  switch (s) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "suspended";
    case VP8_STATUS_USER_ABORT: return "user abort";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data";
    default: return base::format("status {}", static_cast<int>(s));
  }
}

// Copies the first ICC chunk out of the container; a file that cannot be demuxed or has no such
// chunk gives nothing. The copy is made before the iterator and the demuxer are released, so the
// result depends on neither.
std::optional<base::Bytes> webp_icc(base::ByteView file) {
  WebPData data{file.data(), file.size()};
  WebPDemuxer* demux = WebPDemux(&data);
  if (!demux) return std::nullopt;
  std::optional<base::Bytes> icc;
  WebPChunkIterator it{};
  if (WebPDemuxGetChunk(demux, "ICCP", 1, &it)) {
    icc = base::Bytes(it.chunk.bytes, it.chunk.bytes + it.chunk.size);
    WebPDemuxReleaseChunkIterator(&it);
  }
  WebPDemuxDelete(demux);
  return icc;
}

}  // namespace

std::expected<DecodedPhoto, std::string> decode_webp_photo(base::ByteView file) {
  WebPBitstreamFeatures features{};
  if (const VP8StatusCode s = WebPGetFeatures(file.data(), file.size(), &features); s != VP8_STATUS_OK) {
    return std::unexpected(webp_status_text(s));
  }
  const unsigned channels = features.has_alpha ? 4 : 3;
  const auto width = static_cast<std::uint64_t>(features.width), height = static_cast<std::uint64_t>(features.height);
  std::uint64_t bytes = 0;
  // The sign test comes first, so the products are formed from positive sizes; a 2×2 picture with
  // alpha needs 16 bytes.
  if (features.width <= 0 || features.height <= 0 || __builtin_mul_overflow(width, height, &bytes) ||
      __builtin_mul_overflow(bytes, channels, &bytes)) {
    return std::unexpected(base::format("{}×{} does not fit in memory", features.width, features.height));
  }
  // One byte per interleaved channel plus six for three 16-bit planes, both held while
  // linearising.
  if (auto fits = check_picture_size(width, height, channels + 6); !fits) return std::unexpected(fits.error());
  base::Bytes pixels(bytes);
  const int stride = features.width * static_cast<int>(channels);
  const std::uint8_t* ok = channels == 4
                               ? WebPDecodeRGBAInto(file.data(), file.size(), pixels.data(), pixels.size(), stride)
                               : WebPDecodeRGBInto(file.data(), file.size(), pixels.data(), pixels.size(), stride);
  if (!ok) return std::unexpected(std::string("WebP decoding failed"));
  const auto icc = webp_icc(file);
  auto lin = linearise_rgb8(pixels, channels, width * height,
                            icc ? std::optional<base::ByteView>(*icc) : std::nullopt, "webp_assumed_srgb");
  // The planes are already made, so the 8-bit pixels are freed before the document is built.
  base::Bytes().swap(pixels);
  DecodedPhoto out;
  out.document = rgb_planes_with_profile(width, height, std::move(lin.planes), std::move(lin.source), lin.matrix,
                                         lin.illuminant, lin.tier, 8);
  out.orientation = webp_exif_orientation(file);
  return out;
}

}  // namespace farnu
