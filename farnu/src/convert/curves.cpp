/*
 * Turns encoded samples into linear 16-bit values. A colour source is chosen first, from a
 * readable ICC profile or else sRGB, and its transfer curve then drives either route: 8-bit pixels
 * go through 256-entry tables, while float samples are evaluated one by one. Both end in the same
 * rounding step, so 1.0 on a curve is stored as 65535. The sRGB byte table is the one piece of
 * state kept between calls.
 */
#include <cmath>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>

#include "farnu/camera_matrix.hpp"
#include "farnu/convert.hpp"
#include "farnu/display_mapping.hpp"

namespace farnu {

namespace {

// Half away from zero, clamped to 0..65535, truncated.
std::uint16_t linear_u16(float y) {
  const float v = std::round(y * 65535.0f);
  // The negated test also sends NaN to 0, which a plain v <= 0 would let through to the cast.
  if (!(v > 0.0f)) return 0;
  if (v >= 65535.0f) return 65535;
  return static_cast<std::uint16_t>(v);
}

// The case numbers follow the order of the alternatives in Transfer, so reordering that variant
// means renumbering here. Only the ICC case looks at the channel.
float eval_transfer(const Transfer& t, unsigned channel, float x) {
  switch (t.index()) {
    case 0:
      return x;
    case 1:
      return srgb_decode(x);
    case 2:
      return std::pow(x, std::get<GammaTransfer>(t).g);
    default:
      return eval_trc(std::get<IccTransfer>(t)[channel], x);
  }
}

}  // namespace

// Negative input takes the linear branch, so pow never gets a negative base.
float srgb_decode(float x) { return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f); }

float srgb_encode(float x) { return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 0.41666666f) - 0.055f; }

// Rounds v to a 16-bit code before the curve: 0.5 gives 32767.5, hence code 32768. Negative values
// and NaN fail both tests and keep code 0.
float shoulder(float v) {
  const float x = v * 65535.0f;
  std::uint32_t l = 0;
  if (x >= 65534.5f) {
    l = 65535;
  } else if (x >= 0.5f) {
    // Half away from zero without a call: below 2^24 the fraction is exact.
    const auto whole = static_cast<std::uint32_t>(x);
    l = whole + (x - static_cast<float>(whole) >= 0.5f ? 1 : 0);
  }
  return static_cast<float>(shoulder_curve(l)) / 65535.0f;
}

const ByteTable& srgb_byte_table() {
  // Built once, on first use, and safe to reach from several threads. Byte 10 is 0.0392, on the
  // linear part, and is stored as 199.
  static const ByteTable table = [] {
    ByteTable t{};
    for (std::size_t i = 0; i < 256; ++i) t[i] = linear_u16(srgb_decode(static_cast<float>(i) / 255.0f));
    return t;
  }();
  return table;
}

std::vector<std::uint16_t> transfer_table(const Transfer& transfer, unsigned channel, std::uint32_t max_code) {
  // Widened before adding 1, so the sum cannot wrap in 32 bits.
  std::vector<std::uint16_t> table(std::size_t{max_code} + 1);
  const float max = static_cast<float>(max_code);
  for (std::uint32_t v = 0; v <= max_code; ++v) {
    // A max_code of 0 gives one entry evaluated at 0, avoiding 0 / 0.
    const float x = max_code == 0 ? 0.0f : std::min(static_cast<float>(v) / max, 1.0f);
    table[v] = linear_u16(eval_transfer(transfer, channel, x));
  }
  return table;
}

ColourSource colour_source_of(std::optional<base::ByteView> icc, std::string_view assumed_label) {
  ColourSource out;
  if (auto info = icc ? parse_icc_profile(*icc) : std::nullopt) {
    out.source = "icc:" + info->description;
    out.matrix = mat3_mul(kXyzToQxdRgb, info->to_xyz);
    out.illuminant = nearest_illuminant_code(info->white[0], info->white[2]);
    out.tier = qxd::ProfileTier::model;
    out.transfer = IccTransfer{std::move(info->trc_r), std::move(info->trc_g), std::move(info->trc_b)};
    return out;
  }
  out.source = std::string(assumed_label);
  // Added only when a profile was supplied but could not be parsed; illuminant and tier then keep
  // their defaults.
  if (icc) out.source += " (embedded ICC not matrix/TRC — declined)";
  out.matrix = kSrgbToQxdRgb;
  out.transfer = SrgbTransfer{};
  return out;
}

LinearisedRgb linearise_rgb8(base::ByteView pixels, unsigned channels, std::size_t pixel_count,
                             std::optional<base::ByteView> icc, std::string_view assumed_label) {
  LinearisedRgb out;
  out.planes.resize(3 * pixel_count);
  // The three spans point into out.planes, which must not be resized after this.
  std::span<std::uint16_t> all(out.planes);
  const auto r = all.subspan(0, pixel_count), g = all.subspan(pixel_count, pixel_count),
             b = all.subspan(2 * pixel_count, pixel_count);
  ColourSource colour = colour_source_of(icc, assumed_label);
  if (std::holds_alternative<SrgbTransfer>(colour.transfer)) {
    decode_rgb8_planes(r, g, b, channels, srgb_byte_table(), pixels);
  } else {
    std::array<ByteTable, 3> tables{};
    for (unsigned k = 0; k < 3; ++k) {
      // A max_code of 255 yields exactly the 256 entries a ByteTable holds.
      const auto t = transfer_table(colour.transfer, k, 255);
      std::copy(t.begin(), t.end(), tables[k].begin());
    }
    decode_rgb8_planes_per_channel(r, g, b, channels, tables, pixels);
  }
  out.source = std::move(colour.source);
  out.matrix = colour.matrix;
  out.illuminant = colour.illuminant;
  out.tier = colour.tier;
  return out;
}

std::expected<void, std::string> linearise_float_rgb(std::span<const float> samples, unsigned samples_per_pixel,
                                                     const Transfer& transfer, std::size_t first_pixel,
                                                     std::size_t pixel_count, std::span<std::uint16_t> r,
                                                     std::span<std::uint16_t> g, std::span<std::uint16_t> b) {
  const std::size_t end = first_pixel + pixel_count;
  // Testing for fewer than 3 samples first keeps the division from seeing 0; end < first_pixel
  // catches a wrapped sum, and dividing avoids an overflowing product.
  if (samples_per_pixel < 3 || end < first_pixel || samples.size() / samples_per_pixel < end || r.size() < end ||
      g.size() < end || b.size() < end) {
    return std::unexpected(std::string("float samples or planes too short for the pixels"));
  }
  std::uint16_t* planes[3] = {r.data(), g.data(), b.data()};
  tbb::parallel_for(tbb::blocked_range<std::size_t>(first_pixel, end, 4096),
                    [&](const tbb::blocked_range<std::size_t>& part) {
                      for (std::size_t p = part.begin(); p != part.end(); ++p) {
                        for (unsigned k = 0; k < 3; ++k) {
                          const float x = std::min(std::max(samples[p * samples_per_pixel + k], 0.0f), 1.0f);
                          // Planes are indexed by absolute pixel: first_pixel 100 with 50 pixels
                          // of 4 samples reads samples from 400 and writes entries 100 to 149. No
                          // two workers write the same entry, so no locking is needed.
                          planes[k][p] = linear_u16(eval_transfer(transfer, k, x));
                        }
                      }
                    });
  return {};
}

}  // namespace farnu
