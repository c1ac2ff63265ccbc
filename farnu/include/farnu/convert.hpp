#pragma once
// Pixels between their four forms: 8-bit or float source pixels, linear 16-bit
// planes, rendered 32-bit signed RGB and 8-bit sRGB bytes. Curves are evaluated
// once per code value into tables; the render side is fixed-point integer work
// (24 fractional bits). Rows are split among the data-parallel pool's workers.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "farnu/icc.hpp"
#include "farnu/plane_set.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

// Linear sRGB to qxd_rgb; rows sum to 1.
inline constexpr Mat3 kSrgbToQxdRgb = {0.5433384f,  0.4273601f, 0.02930149f, 0.09402187f, 0.8570747f,
                                       0.04890348f, 0.01304949f, 0.06360981f, 0.9233407f};
// Linear BT.2020 / BT.2100 RGB to qxd_rgb; rows sum to 1.
inline constexpr Mat3 kBt2020ToQxdRgb = {0.847592771f,  0.17524147f,   -0.0228343289f,
                                         0.0391534194f, 0.874940515f,  0.0859059766f,
                                         -0.00074200466f, -0.00983277056f, 1.01057482f};
// XYZ to render RGB, and qxd_rgb to render RGB (stored, not computed).
inline constexpr Mat3 kXyzToRenderRgb = {1.7657135f, -0.5366631f, -0.22905031f, -0.701574f, 1.7589473f,
                                         -0.05737312f, 0.0284969f, -0.07811144f, 1.0496145f};
inline constexpr Mat3 kQxdRgbToRenderRgb = {1.1908464f,    -0.23798439f, 0.047137987f, -0.053325053f, 1.1525006f,
                                            -0.09917557f,  0.00035552098f, 0.011038954f, 0.9886055f};

// sRGB decode of x in 0..1 (32-bit float).
float srgb_decode(float x);
// sRGB encode of linear x in 0..1 (32-bit float).
float srgb_encode(float x);
// The "(3x−x³)/2" shoulder in its integer form on 0..65535.
float shoulder(float v);
// round(65535 × srgb_decode(i / 255)) for every byte value; built once, shared.
const ByteTable& srgb_byte_table();

// Three planes (R, G, B one after another) and the entry that takes them to qxd_rgb.
struct LinearisedRgb {
  std::vector<std::uint16_t> planes;
  std::string source;
  Mat3 matrix{};
  std::uint16_t illuminant = 0;
  qxd::ProfileTier tier = qxd::ProfileTier::assumed;
};

// Interleaved 8-bit RGB (channels 3) or RGBA (4, colour premultiplied by alpha)
// through a matrix/TRC ICC profile's curves ("icc:{description}", tier model), or
// the sRGB assumption under `assumed_label` (tier assumed; a refused profile is
// noted in the label). `pixels` holds at least channels × pixel_count bytes.
LinearisedRgb linearise_rgb8(base::ByteView pixels, unsigned channels, std::size_t pixel_count,
                             std::optional<base::ByteView> icc, std::string_view assumed_label);

struct LinearTransfer {};
struct SrgbTransfer {};
struct GammaTransfer {
  float g = 1.0f;
};
using IccTransfer = std::array<IccCurve, 3>;  // R, G, B
using Transfer = std::variant<LinearTransfer, SrgbTransfer, GammaTransfer, IccTransfer>;

// 65535 × the transfer's curve (channel 0 R, 1 G, 2 B) of v ÷ max_code, limited to
// 0..1, rounded half away from zero, for every code value v in 0..max_code.
std::vector<std::uint16_t> transfer_table(const Transfer& transfer, unsigned channel, std::uint32_t max_code);

// Where decoded pixels' colour comes from: a matrix/TRC ICC profile
// ("icc:{description}", its curves, its colorants to qxd_rgb, tier model), or the
// sRGB assumption under `assumed_label` (illuminant D65, tier assumed; a profile
// that was there but declined is noted in the label).
struct ColourSource {
  std::string source;
  Mat3 matrix{};
  std::uint16_t illuminant = 21;
  qxd::ProfileTier tier = qxd::ProfileTier::assumed;
  Transfer transfer;
};
ColourSource colour_source_of(std::optional<base::ByteView> icc, std::string_view assumed_label);

// Float samples (`samples_per_pixel` per pixel, the first three R, G, B) of pixels
// first_pixel .. first_pixel + pixel_count into the same positions of the planes.
// Errors when the samples or planes are too short.
std::expected<void, std::string> linearise_float_rgb(std::span<const float> samples, unsigned samples_per_pixel,
                                                     const Transfer& transfer, std::size_t first_pixel,
                                                     std::size_t pixel_count, std::span<std::uint16_t> r,
                                                     std::span<std::uint16_t> g, std::span<std::uint16_t> b);

// The white (X, 1, Z) of an Exif LightSource code.
std::array<float, 2> illuminant_white(std::uint16_t code);
// (gain ÷ m) × kQxdRgbToRenderRgb × source, m the largest component of the white
// in render RGB; none when m is not a positive finite number.
std::optional<Mat3> white_normalised_matrix(float white_x, float white_z, const Mat3& source, float gain);
// The render matrix of a document's profile with its baseline exposure (EV); none
// for a profile that does not target qxd_rgb or has no entries.
std::optional<Mat3> render_matrix_for(const std::optional<ColourProfile>& profile, float baseline_ev);

struct ChannelCoefficients {
  std::vector<std::array<std::int64_t, 3>> coefficients;  // per input channel: to R, G, B
  std::array<std::int64_t, 3> offsets{};
};
// A rendered sample from its accumulator (-offset plus sample × coefficient terms,
// summed as wrapping unsigned 64-bit): ÷ 2^24 rounded to nearest, halves upward.
inline std::int32_t fixed_sample(std::uint64_t acc) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(acc + (std::uint64_t{1} << 23)) >> 24);
}

// Black and white levels (one value, or one per channel of `channels`) and the
// matrix (identity when none) folded into fixed-point coefficients.
std::expected<ChannelCoefficients, std::string> channel_coefficients(std::size_t channels,
                                                                     std::span<const float> black,
                                                                     std::span<const float> white,
                                                                     const std::optional<Mat3>& matrix,
                                                                     std::span<const double> weights);

struct RenderedRgb {
  std::uint32_t width = 0, height = 0;
  std::vector<std::int32_t> samples;  // R, G, B per pixel, row by row
};

// Interleaved 16-bit RGB, width × height pixels, into `out` (sized here).
std::expected<void, std::string> convert_rgb16_rows(RenderedRgb& out, std::span<const std::uint16_t> rgb16,
                                                    std::uint32_t width, std::uint32_t height,
                                                    const ChannelCoefficients& c);
// Three planes `plane_stride` apart, rows of `width`, into `out` (sized here).
std::expected<void, std::string> planar_rgb_rows(RenderedRgb& out, std::span<const std::uint16_t> samples,
                                                 std::size_t plane_stride, std::uint32_t width, std::uint32_t height,
                                                 const ChannelCoefficients& c);

// Rendered samples to 8-bit sRGB: × gain, through `matrix`, clamped, optionally
// the shoulder, sRGB encoded. `out` holds as many bytes as `samples` values.
std::expected<void, std::string> encode_srgb8_rows(std::span<std::uint8_t> out, std::span<const std::int32_t> samples,
                                                   std::uint32_t width, float gain, const Mat3& matrix,
                                                   bool tone_curve);

}  // namespace farnu
