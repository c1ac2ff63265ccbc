// JPEG XL pictures for display: the first frame's first three channels as float,
// through the transfer and primaries the image states (sRGB when it carries an
// embedded profile instead).
#include <jxl/decode.h>

#include <cmath>
#include <memory>

#include "display_steps.hpp"
#include "farnu/jxl_feed.hpp"
#include "farnu/limits.hpp"
#include "qorvat/attachments/display_image.hpp"
#include "qorvat/attachments/working_colour.hpp"

namespace qorvat::attachments {
namespace {

// Linear BT.2100 primaries to the working space.
constexpr Mat3f kBt2100ToWorking = {{{0.8475928f, 0.1752415f, -0.0228343f},
                                     {0.0391534f, 0.8749405f, 0.085906f},
                                     {-0.000742f, -0.0098328f, 1.0105748f}}};

constexpr int kPrimariesBt2100 = 9;

struct JxlColourRule {
  const Mat3f* matrix = &kSrgbToWorking;
  enum class Curve : std::uint8_t { srgb, linear, power } curve = Curve::srgb;
  float exponent = 1.0f;  // for power
};

JxlColourRule colour_rule(JxlDecoder* dec) {
  JxlColourRule rule;
  JxlColorEncoding enc{};
  if (JxlDecoderGetColorAsEncodedProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &enc) != JXL_DEC_SUCCESS) {
    return rule;  // an embedded profile: taken as sRGB
  }
  if (static_cast<int>(enc.primaries) == kPrimariesBt2100) rule.matrix = &kBt2100ToWorking;
  if (enc.transfer_function == JXL_TRANSFER_FUNCTION_LINEAR) {
    rule.curve = JxlColourRule::Curve::linear;
  } else if (enc.transfer_function == JXL_TRANSFER_FUNCTION_GAMMA && enc.gamma > 0 && std::isfinite(enc.gamma)) {
    // libjxl hands the stored gamma as g / 10^7 (a value below 1 for the usual
    // encodings), whose inverse takes a stored value back to linear light.
    rule.curve = JxlColourRule::Curve::power;
    rule.exponent = static_cast<float>(1.0 / enc.gamma);
  }
  return rule;
}

float linearise(float v, const JxlColourRule& rule) {
  switch (rule.curve) {
    case JxlColourRule::Curve::linear: return v;
    case JxlColourRule::Curve::power: return std::pow(v, rule.exponent);
    case JxlColourRule::Curve::srgb: break;
  }
  return srgb_to_linear(v);
}

}  // namespace

std::optional<DisplayImage> display_jxl(base::ByteView bytes, std::uint64_t max_side) {
  std::unique_ptr<JxlDecoder, farnu::JxlFree> dec(JxlDecoderCreate(nullptr));
  if (!dec) return std::nullopt;
  if (JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) !=
      JXL_DEC_SUCCESS) {
    return std::nullopt;
  }
  // Only the first frame is wanted.
  JxlDecoderSetDecompressBoxes(dec.get(), JXL_FALSE);
  farnu::JxlFeed feed(dec.get(), bytes);
  JxlBasicInfo info{};
  JxlColourRule rule;
  std::vector<float> samples;
  const JxlPixelFormat format{3, JXL_TYPE_FLOAT, JXL_NATIVE_ENDIAN, 0};
  for (bool done = false; !done;) {
    JxlDecoderStatus status;
    if (!feed.next(status)) return std::nullopt;
    switch (status) {
      case JXL_DEC_BASIC_INFO:
        if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS) return std::nullopt;
        if (info.xsize == 0 || info.ysize == 0 || info.num_color_channels < 3) return std::nullopt;
        // Three floats a pixel as decoded, three more for the linear copy.
        if (!farnu::check_picture_size(info.xsize, info.ysize, 6 * sizeof(float))) return std::nullopt;
        break;
      case JXL_DEC_COLOR_ENCODING:
        rule = colour_rule(dec.get());
        break;
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        std::size_t size = 0;
        if (JxlDecoderImageOutBufferSize(dec.get(), &format, &size) != JXL_DEC_SUCCESS ||
            size != std::size_t{info.xsize} * info.ysize * 3 * sizeof(float)) {
          return std::nullopt;
        }
        samples.resize(size / sizeof(float));
        if (JxlDecoderSetImageOutBuffer(dec.get(), &format, samples.data(), size) != JXL_DEC_SUCCESS) {
          return std::nullopt;
        }
        break;
      }
      case JXL_DEC_FULL_IMAGE:
        done = true;
        break;
      case JXL_DEC_ERROR:
      case JXL_DEC_SUCCESS:
        return std::nullopt;
      default:
        break;
    }
  }
  if (samples.empty()) return std::nullopt;
  const Mat3f& m = *rule.matrix;
  for (std::size_t i = 0; i < samples.size(); i += 3) {
    float c[3];
    for (int k = 0; k < 3; ++k) {
      const float v = samples[i + k];
      c[k] = linearise(v > 0.0f ? std::min(v, 1.0f) : 0.0f, rule);
    }
    for (std::size_t row = 0; row < 3; ++row) {
      samples[i + row] = std::max(0.0f, m[row][0] * c[0] + m[row][1] * c[1] + m[row][2] * c[2]);
    }
  }
  return detail::finish_display(std::move(samples), info.xsize, info.ysize, max_side, info.xsize, info.ysize);
}

}  // namespace qorvat::attachments
