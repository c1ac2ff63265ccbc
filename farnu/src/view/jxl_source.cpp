/*
 * Decodes a JPEG XL file held in memory into a document of three linear 16-bit planes. One loop
 * feeds the libjxl decoder and answers its events: basic info brings the size check, the colour
 * event picks matrix and transfer, the buffer request sizes the float samples, and the full-image
 * event ends the loop. The floats are then linearised into R, G and B planes and wrapped with the
 * colour profile. A failure at any step returns a text and no partial picture.
 */
#include <jxl/decode.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/format.hpp"
#include "farnu/camera_matrix.hpp"
#include "farnu/convert.hpp"
#include "farnu/jxl_feed.hpp"
#include "farnu/idt.hpp"
#include "farnu/limits.hpp"
#include "farnu/photo_sources.hpp"

namespace farnu {

namespace {

// The illuminant and tier defaults stand for files with an enumerated encoding; only the ICC route
// overwrites them.
struct JxlColour {
  std::string source;
  Mat3 matrix{};
  std::uint16_t illuminant = 21;
  qxd::ProfileTier tier = qxd::ProfileTier::assumed;
  Transfer transfer;
};

// Asks for the enumerated encoding first and turns to the ICC bytes only when the decoder cannot
// give one. Anything that neither route can express is an error, so no colour space is guessed.
std::expected<JxlColour, std::string> jxl_colour(JxlDecoder* dec) {
  JxlColorEncoding enc{};
  JxlColour c;
  if (JxlDecoderGetColorAsEncodedProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &enc) != JXL_DEC_SUCCESS) {
    std::size_t size = 0;
    base::Bytes icc;
    // The size comes from the file, so it is capped before memory is taken. A zero, oversized or
    // unreadable profile leaves icc empty and ends in the same refusal as one that does not parse.
    if (JxlDecoderGetICCProfileSize(dec, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &size) == JXL_DEC_SUCCESS &&
        size > 0 && size <= kMaxMetadataBytes) {
      icc.resize(size);
      if (JxlDecoderGetColorAsICCProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, icc.data(), size) !=
          JXL_DEC_SUCCESS) {
        icc.clear();
      }
    }
    const auto info = icc.empty() ? std::nullopt : parse_icc_profile(icc);
    if (!info) return std::unexpected(std::string("ICC-profiled JXL: embedded profile is not matrix/TRC — declined"));
    c.source = "icc:" + info->description;
    // Joins the profile's matrix to XYZ with the one from XYZ to the document's RGB, so one matrix
    // covers the whole way.
    c.matrix = mat3_mul(kXyzToQxdRgb, info->to_xyz);
    c.illuminant = nearest_illuminant_code(info->white[0], info->white[2]);
    c.tier = qxd::ProfileTier::model;
    c.transfer = IccTransfer{info->trc_r, info->trc_g, info->trc_b};
    return c;
  }
  if (enc.primaries == JXL_PRIMARIES_SRGB) {
    c.matrix = kSrgbToQxdRgb;
  } else if (enc.primaries == JXL_PRIMARIES_2100) {
    c.matrix = kBt2020ToQxdRgb;
  } else {
    return std::unexpected(base::format("unsupported JXL primaries {}", static_cast<int>(enc.primaries)));
  }
  // A gamma must be positive and finite because its reciprocal becomes the decoding exponent: a
  // stored 0.5 gives 2.
  if (enc.transfer_function == JXL_TRANSFER_FUNCTION_LINEAR) {
    c.transfer = LinearTransfer{};
  } else if (enc.transfer_function == JXL_TRANSFER_FUNCTION_SRGB) {
    c.transfer = SrgbTransfer{};
  } else if (enc.transfer_function == JXL_TRANSFER_FUNCTION_GAMMA && enc.gamma > 0 && std::isfinite(enc.gamma)) {
    // The encoding's exponent takes linear light to stored values; decoding inverts it.
    c.transfer = GammaTransfer{static_cast<float>(1.0 / enc.gamma)};
  } else {
    return std::unexpected(base::format("unsupported JXL transfer function {}", static_cast<int>(enc.transfer_function)));
  }
  c.source = "jxl_colour_encoding";
  return c;
}

}  // namespace

std::expected<DecodedPhoto, std::string> decode_jxl_photo(base::ByteView file) {
  std::unique_ptr<JxlDecoder, JxlFree> dec(JxlDecoderCreate(nullptr));
  if (!dec) return std::unexpected(std::string("JXL decoder could not be made"));
  if (JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) !=
      JXL_DEC_SUCCESS) {
    return std::unexpected(std::string("JXL decoder refused its events"));
  }
  JxlFeed feed(dec.get(), file);
  JxlBasicInfo info{};
  std::optional<JxlColour> colour;
  std::vector<float> samples;
  // Three interleaved floats per pixel in native byte order. Alignment 0 means rows carry no
  // padding, which the exact size test at the buffer request relies on.
  JxlPixelFormat format{3, JXL_TYPE_FLOAT, JXL_NATIVE_ENDIAN, 0};
  bool header = false, image = false;
  while (!image) {
    JxlDecoderStatus status;
    if (!feed.next(status)) {
      return std::unexpected(std::string(header ? "reader ended before the image was loaded"
                                                : "reader ended before parsing image header"));
    }
    switch (status) {
      case JXL_DEC_BASIC_INFO:
        if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS) {
          return std::unexpected(std::string("JXL basic info could not be read"));
        }
        header = true;
        // Counts 18 bytes a pixel, 12 for the floats and 6 for the 16-bit planes, because both
        // buffers are alive during linearising.
        if (auto fits = check_picture_size(info.xsize, info.ysize, 3 * sizeof(float) + 6); !fits) {
          return std::unexpected(fits.error());
        }
        break;
      case JXL_DEC_COLOR_ENCODING: {
        // libjxl reports basic info before colour, so info is filled by now. A grey file has one
        // colour channel and stops here.
        if (info.num_color_channels < 3) {
          return std::unexpected(base::format("{}-channel JXL — RGB only", info.num_color_channels));
        }
        auto c = jxl_colour(dec.get());
        if (!c) return std::unexpected(c.error());
        colour = std::move(*c);
        break;
      }
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        std::size_t size = 0;
        // The size must be exactly 12 bytes a pixel, so a 100 x 50 picture needs 60000.
        if (JxlDecoderImageOutBufferSize(dec.get(), &format, &size) != JXL_DEC_SUCCESS ||
            size != std::size_t{info.xsize} * info.ysize * 3 * sizeof(float)) {
          return std::unexpected(std::string("JXL image buffer size refused"));
        }
        samples.resize(size / sizeof(float));
        // The decoder writes through this pointer until the full-image event, so samples must not
        // be resized in between.
        if (JxlDecoderSetImageOutBuffer(dec.get(), &format, samples.data(), size) != JXL_DEC_SUCCESS) {
          return std::unexpected(std::string("JXL image buffer refused"));
        }
        break;
      }
      // The first complete frame ends the loop; later frames of an animation are not decoded.
      case JXL_DEC_FULL_IMAGE:
        image = true;
        break;
      case JXL_DEC_ERROR:
        // An error with the input used up and no header yet is reported as a short file, not a
        // malformed one.
        if (!header && feed.exhausted()) {
          return std::unexpected(std::string("reader ended before parsing image header"));
        }
        return std::unexpected(std::string(header ? "JXL decoding failed" : "JXL header could not be parsed"));
      case JXL_DEC_SUCCESS:
        return std::unexpected(std::string("JXL file holds no image"));
      default:
        break;
    }
  }
  if (!colour) return std::unexpected(std::string("JXL colour encoding missing"));
  const std::size_t pixels = std::size_t{info.xsize} * info.ysize;
  std::vector<std::uint16_t> planes(3 * pixels);
  std::span<std::uint16_t> all(planes);
  // The planes lie back to back in one vector: R at 0, G at pixels, B at 2 x pixels.
  if (auto ok = linearise_float_rgb(samples, 3, colour->transfer, 0, pixels, all.subspan(0, pixels),
                                    all.subspan(pixels, pixels), all.subspan(2 * pixels, pixels));
      !ok) {
    return std::unexpected(ok.error());
  }
  // Swapping with an empty vector releases the float memory before the document is built; clear()
  // would keep the capacity.
  std::vector<float>().swap(samples);
  // Records the file's own precision and does not scale the planes. The clamp turns 0 into 1 and
  // keeps the value within 8 bits.
  const auto depth = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(info.bits_per_sample, 1, 32));
  DecodedPhoto out;
  out.document = rgb_planes_with_profile(info.xsize, info.ysize, std::move(planes), std::move(colour->source),
                                         colour->matrix, colour->illuminant, colour->tier, depth);
  return out;
}

}  // namespace farnu
