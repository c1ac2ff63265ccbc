/*
 * Turns black and white levels, a channel weight and a 3×3 matrix into fixed-point coefficients,
 * then applies them to interleaved or planar 16-bit samples. The matrix comes from a profile or
 * the identity and is scaled by the illuminant's white and an exposure gain. Floating-point work
 * happens once, in preparing the coefficients; the pixel loops accumulate in integers and hand
 * each sum to fixed_sample. Both converters validate and size the output before going parallel,
 * after which each row writes only its own part of it.
 */
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <limits>

#include "base/format.hpp"
#include "farnu/convert.hpp"
#include "farnu/limits.hpp"

namespace farnu {

namespace {

constexpr Mat3 kIdentity3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Half away from zero to a signed 64-bit value, saturating; not a number is 0.
std::int64_t fixed_point(double v) {
  // Tested first because every comparison with not a number is false, so it would reach the cast
  // below, which is undefined for it.
  if (std::isnan(v)) return 0;
  // As a double this literal is 2^63, one more than the largest int64, so equality must saturate
  // too; the next double below it still fits.
  if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::round(v));
}

// Signed addition overflows only when both operands have the same sign, so the sign of b alone
// tells which limit was passed.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t s = 0;
  if (!__builtin_add_overflow(a, b, &s)) return s;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// A list of one entry serves every channel; otherwise the list must have exactly one entry per
// channel. An empty list is therefore an error, not a level of zero.
std::expected<float, std::string> level_of(std::string_view what, std::span<const float> list, std::size_t channels,
                                           std::size_t i) {
  if (list.size() == 1) return list[0];
  if (list.size() == channels && i < channels) return list[i];
  if (list.size() == channels) {
    return std::unexpected(base::format("{} level: no entry for channel {} of {}", what, i, channels));
  }
  return std::unexpected(base::format("{} level: {} entries for {} channels — neither scalar nor per-channel", what,
                                      list.size(), channels));
}

// All checks come before the first write, so a refused call leaves out as it was. The counts have
// and need are in samples, not pixels.
std::expected<void, std::string> check_render(const ChannelCoefficients& c, std::uint32_t width,
                                              std::uint32_t height, std::size_t have, std::size_t need,
                                              RenderedRgb& out) {
  // The pixel loops index triples 0, 1 and 2 without a bounds check.
  if (c.coefficients.size() < 3) return std::unexpected(std::string("fewer than three coefficient triples"));
  if (width == 0) return std::unexpected(std::string("a rendering of width 0"));
  if (auto fits = check_picture_size(width, height, 3 * sizeof(std::int32_t)); !fits) return fits;
  if (have < need) return std::unexpected(base::format("{} samples for {}×{} pixels", have, width, height));
  out.width = width;
  out.height = height;
  out.samples.assign(std::size_t{width} * height * 3, 0);
  return {};
}

}  // namespace

// Gives X and Z of the white for Y = 1; the caller supplies that Y itself. A code not listed gets
// the default white rather than an error.
std::array<float, 2> illuminant_white(std::uint16_t code) {
  switch (code) {
    case 2:
    case 17:
      return {1.0985f, 0.35585f};
    case 20:
      return {0.95682f, 0.92149f};
    case 22:
      return {0.94972f, 1.22638f};
    case 23:
      return {0.96422f, 0.82521f};
    default:
      return {0.95047f, 1.08883f};
  }
}

// Divides by the largest output channel of the white, so the gain is what that channel ends at: a
// largest channel of 1.25 with gain 2 gives a scale of 1.6. No matrix results when that channel is
// not positive and finite.
std::optional<Mat3> white_normalised_matrix(float white_x, float white_z, const Mat3& source, float gain) {
  const Mat3& w = kXyzToRenderRgb;
  float m = std::numeric_limits<float>::quiet_NaN();
  for (int k = 0; k < 3; ++k) {
    const float c = (w[3 * k] * white_x + w[3 * k + 1] * 1.0f) + w[3 * k + 2] * white_z;
    // Starting from not a number lets the first real value in, even a negative one, which a start
    // of 0 would hide.
    if (std::isnan(m) || c > m) m = c;
  }
  if (!(m > 0.0f) || !std::isfinite(m)) return std::nullopt;
  Mat3 out = mat3_mul(kQxdRgbToRenderRgb, source);
  const float scale = gain / m;
  for (float& v : out) v *= scale;
  return out;
}

// One step of baseline_ev doubles the gain. Without a profile the identity is used with a white of
// 1, 1, 1; a profile with another target or no patches gives no matrix. Only the first patch
// counts.
std::optional<Mat3> render_matrix_for(const std::optional<ColourProfile>& profile, float baseline_ev) {
  const float gain = std::exp2(baseline_ev);
  if (!profile) return white_normalised_matrix(1.0f, 1.0f, kIdentity3, gain);
  if (profile->target != "qxd_rgb" || profile->patches.empty()) return std::nullopt;
  const auto& entry = profile->patches.front();
  const auto [x, z] = illuminant_white(entry.illuminant);
  return white_normalised_matrix(x, z, entry.matrix, gain);
}

// Samples of channel i are expected summed, weights[i] of them per output pixel. With a unit
// matrix entry, black 100, white 1100 and weight 2, two samples of 600 sum to 1200; less 200 of
// black, over 2000, that is half of 65535.
std::expected<ChannelCoefficients, std::string> channel_coefficients(std::size_t channels,
                                                                     std::span<const float> black,
                                                                     std::span<const float> white,
                                                                     const std::optional<Mat3>& matrix,
                                                                     std::span<const double> weights) {
  // An absent matrix is taken as the identity, not as a failure.
  const Mat3& m = matrix ? *matrix : kIdentity3;
  ChannelCoefficients out;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    auto b = level_of("black", black, channels, i);
    if (!b) return std::unexpected(b.error());
    auto w = level_of("white", white, channels, i);
    if (!w) return std::unexpected(w.error());
    const double bl = *b, range = static_cast<double>(*w) - bl, weight = weights[i];
    std::array<std::int64_t, 3> triple{};
    // Channels past the third, empty ranges and zero weights keep a zero triple and so add nothing
    // to a pixel. Their levels must still be present, since the lookups above have already run.
    if (i <= 2 && range > 0 && weight > 0) {
      const double d = range * weight;
      for (std::size_t k = 0; k < 3; ++k) {
        const double f = static_cast<double>(m[3 * k + i]) * 65535.0 / d;
        triple[k] = fixed_point(f * 16777216.0);
        // The black term of every channel is gathered here, so a pixel loop subtracts one offset
        // per output instead of a black level per sample.
        out.offsets[k] = saturating_add(out.offsets[k], fixed_point(f * 16777216.0 * bl * weight));
      }
    }
    // Pushed even when zero, to keep the index of a triple equal to its channel number.
    out.coefficients.push_back(triple);
  }
  return out;
}

std::expected<void, std::string> convert_rgb16_rows(RenderedRgb& out, std::span<const std::uint16_t> rgb16,
                                                    std::uint32_t width, std::uint32_t height,
                                                    const ChannelCoefficients& c) {
  if (auto ok = check_render(c, width, height, rgb16.size(), std::size_t{width} * height * 3, out); !ok) return ok;
  const auto& k = c.coefficients;
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, height), [&](const tbb::blocked_range<std::uint32_t>& rows) {
    for (std::uint32_t y = rows.begin(); y != rows.end(); ++y) {
      const std::uint16_t* in = rgb16.data() + std::size_t{y} * width * 3;
      std::int32_t* o = out.samples.data() + std::size_t{y} * width * 3;
      for (std::uint32_t x = 0; x < width; ++x) {
        for (std::size_t ch = 0; ch < 3; ++ch) {
          // Unsigned arithmetic makes wrap-around defined: negative coefficients and offsets add
          // up modulo 2^64, and the bits equal the signed sum whenever that sum fits.
          std::uint64_t acc = 0 - static_cast<std::uint64_t>(c.offsets[ch]);
          for (std::size_t i = 0; i < 3; ++i) acc += std::uint64_t{in[3 * x + i]} * static_cast<std::uint64_t>(k[i][ch]);
          o[3 * x + ch] = fixed_sample(acc);
        }
      }
    }
  });
  return {};
}

// Rows are packed at width within a plane; plane_stride, in samples, separates only the planes.
// The last plane need not be padded: 4×2 pixels with a stride of 10 need 2 × 10 + 8 = 28 samples.
std::expected<void, std::string> planar_rgb_rows(RenderedRgb& out, std::span<const std::uint16_t> samples,
                                                 std::size_t plane_stride, std::uint32_t width, std::uint32_t height,
                                                 const ChannelCoefficients& c) {
  const std::size_t plane = std::size_t{width} * height;
  if (plane_stride < plane) return std::unexpected(base::format("plane stride {} below {}×{}", plane_stride, width, height));
  if (auto ok = check_render(c, width, height, samples.size(), 2 * plane_stride + plane, out); !ok) return ok;
  const auto& k = c.coefficients;
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, height), [&](const tbb::blocked_range<std::uint32_t>& rows) {
    for (std::uint32_t y = rows.begin(); y != rows.end(); ++y) {
      const std::uint16_t* p0 = samples.data() + std::size_t{y} * width;
      const std::uint16_t* p1 = p0 + plane_stride;
      const std::uint16_t* p2 = p1 + plane_stride;
      std::int32_t* o = out.samples.data() + std::size_t{y} * width * 3;
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint64_t in[3] = {p0[x], p1[x], p2[x]};
        for (std::size_t ch = 0; ch < 3; ++ch) {
          std::uint64_t acc = 0 - static_cast<std::uint64_t>(c.offsets[ch]);
          for (std::size_t i = 0; i < 3; ++i) acc += in[i] * static_cast<std::uint64_t>(k[i][ch]);
          o[3 * x + ch] = fixed_sample(acc);
        }
      }
    }
  });
  return {};
}

}  // namespace farnu
