// A camera raw for display: samples normalised by the black and white levels, a
// mosaic binned to half size, resampled, taken through the inverse of the camera's
// colour matrix to the working space and exposed so the brightest component is 1.
#include <algorithm>
#include <cmath>
#include <optional>

#include "display_steps.hpp"
#include "farnu/limits.hpp"
#include "qorvat/attachments/display_image.hpp"
#include "qorvat/attachments/working_colour.hpp"

namespace qorvat::attachments {
namespace {

// Inverts a row-major 3x3 matrix as its adjugate divided by the determinant. A determinant that is
// not finite or is nearly zero gives nothing, since dividing by it would blow the colours up; the
// caller then keeps the camera's own values.
std::optional<std::array<double, 9>> invert(const hespur::Matrix3& m) {
  const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  if (!std::isfinite(det) || std::abs(det) < 1e-12) return std::nullopt;
  return std::array<double, 9>{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
                               (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
                               (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
}

}  // namespace

std::optional<DisplayImage> display_camera_raw(const hespur::RawImage& raw, std::uint64_t max_side) {
  const std::uint64_t W = raw.width, H = raw.height;
  if (W == 0 || H == 0 || W > UINT32_MAX || H > UINT32_MAX) return std::nullopt;
  const float span = raw.white_level - raw.black_level;
  // Never below 1, so equal or reversed levels cannot cause a division by zero or flip the sign.
  const float d = span > 1.0f ? span : 1.0f;
  // Black maps to 0 and white to 1: with levels 512 and 4608, a sample of 2560 gives 2048 / 4096 =
  // 0.5. Samples below black come out negative and are clamped only after the colour step.
  const auto norm = [&](std::uint16_t s) { return (static_cast<float>(s) - raw.black_level) / d; };

  std::vector<float> linear;
  std::uint64_t w = 0, h = 0;
  if (raw.rgb) {
    // Dividing the sample count instead of multiplying W * H * 3 avoids overflow, and ensures that
    // the reads below stay inside the samples.
    if (raw.samples.size() / 3 / W < H) return std::nullopt;
    if (!farnu::check_picture_size(W, H, 12)) return std::nullopt;
    w = W;
    h = H;
    linear.resize(W * H * 3);
    for (std::size_t i = 0; i < linear.size(); ++i) linear[i] = norm(raw.samples[i]);
  } else {
    if (raw.cfa_cols != 2 || raw.cfa_rows != 2 || raw.cfa_pattern.size() < 4) return std::nullopt;
    if (raw.samples.size() / W < H) return std::nullopt;
    // An odd last column or row has no full 2x2 cell and is dropped: a width of 5 gives 2.
    w = W / 2;
    h = H / 2;
    if (w == 0 || h == 0 || !farnu::check_picture_size(w, h, 12)) return std::nullopt;
    linear.assign(w * h * 3, 0.0f);
    for (std::uint64_t y = 0; y < h; ++y) {
      for (std::uint64_t x = 0; x < w; ++x) {
        const std::uint16_t site[4] = {raw.samples[(2 * y) * W + 2 * x], raw.samples[(2 * y) * W + 2 * x + 1],
                                       raw.samples[(2 * y + 1) * W + 2 * x], raw.samples[(2 * y + 1) * W + 2 * x + 1]};
        float sum[3] = {0, 0, 0};
        int count[3] = {0, 0, 0};
        // Each site adds to the channel its pattern entry names. With the pattern 0, 1, 1, 2 the
        // first site gives red, the last blue, and the middle two are averaged into green.
        for (int k = 0; k < 4; ++k) {
          const std::uint8_t colour = raw.cfa_pattern[static_cast<std::size_t>(k)];
          // Colours other than 0, 1 and 2 have no channel here, and would index past sum and
          // count.
          if (colour > 2) continue;
          sum[colour] += norm(site[k]);
          ++count[colour];
        }
        float* px = linear.data() + (y * w + x) * 3;
        px[0] = sum[0];
        px[1] = count[1] > 1 ? sum[1] / static_cast<float>(count[1]) : sum[1];
        px[2] = sum[2];
      }
    }
  }
  const PixelSize target = display_target_size(w, h, max_side);
  std::vector<float> rgb = resample_area_average(linear, w, h, target.width, target.height);
  // The full-size samples are freed here, before the colour work on the resampled picture.
  std::vector<float>().swap(linear);

  // The second matrix wins when both are present. With neither, or one that cannot be inverted,
  // the camera values go on unconverted.
  const std::optional<hespur::Matrix3>& chosen = raw.color_matrix_2 ? raw.color_matrix_2 : raw.color_matrix_1;
  const std::optional<std::array<double, 9>> inverse = chosen ? invert(*chosen) : std::nullopt;
  // Starts just above zero so that an all-black picture does not divide by zero.
  float brightest = 0.000001f;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    float out[3] = {rgb[i], rgb[i + 1], rgb[i + 2]};
    if (inverse) {
      const double* n = inverse->data();
      double xyz[3];
      for (int r = 0; r < 3; ++r) xyz[r] = n[3 * r] * rgb[i] + n[3 * r + 1] * rgb[i + 1] + n[3 * r + 2] * rgb[i + 2];
      for (std::size_t r = 0; r < 3; ++r) {
        out[r] = static_cast<float>(kXyzToWorking[r][0] * xyz[0] + kXyzToWorking[r][1] * xyz[1] +
                                    kXyzToWorking[r][2] * xyz[2]);
      }
    }
    for (int r = 0; r < 3; ++r) {
      rgb[i + r] = out[r] > 0.0f ? out[r] : 0.0f;  // NaN too
      brightest = std::max(brightest, rgb[i + r]);
    }
  }
  // One divisor for the three channels keeps their ratios, and so the hue. It has to happen in
  // linear light, before the square roots are taken.
  for (float& v : rgb) v /= brightest;
  encode_square_roots(rgb);
  DisplayImage image;
  image.rgb = std::move(rgb);
  image.width = target.width;
  image.height = target.height;
  // The source size is the full sensor size, not the binned or resampled one.
  image.source_width = static_cast<std::uint32_t>(W);
  image.source_height = static_cast<std::uint32_t>(H);
  return image;
}

}  // namespace qorvat::attachments
