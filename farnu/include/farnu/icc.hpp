#pragma once
// Reading ICC profiles of the matrix/TRC kind: three colorants, three tone curves
// and a white. Every reader stays inside the bytes it is given; missing, short or
// malformed data reads as none (or an empty text), never as a failure of its own.
// All numbers in a profile are big-endian; s15Fixed16 is a signed 32-bit / 65536.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.hpp"

namespace farnu {

using Xyz = std::array<float, 3>;
using Mat3 = std::array<float, 9>;  // row-major, applied to column vectors

// The profile connection white.
inline constexpr Xyz kD50 = {0.9642f, 1.0f, 0.8249f};

// A tag signature, its four bytes as a big-endian number ("rXYZ" = 0x7258595A).
using IccSignature = std::uint32_t;
constexpr IccSignature icc_signature(const char (&s)[5]) {
  return static_cast<IccSignature>(static_cast<std::uint8_t>(s[0])) << 24 |
         static_cast<IccSignature>(static_cast<std::uint8_t>(s[1])) << 16 |
         static_cast<IccSignature>(static_cast<std::uint8_t>(s[2])) << 8 |
         static_cast<IccSignature>(static_cast<std::uint8_t>(s[3]));
}

// A tone curve, device value to linear.
struct IccGamma {
  float g = 1.0f;  // x^g
  friend bool operator==(const IccGamma&, const IccGamma&) = default;
};
struct IccSampled {
  std::vector<float> values;  // in 0..1, evenly spaced over the input range
  friend bool operator==(const IccSampled&, const IccSampled&) = default;
};
struct IccParametric {
  std::uint16_t function = 0;  // 0..4, the ICC parametric curve types
  float g = 0, a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;  // those the type does not use are 0
  friend bool operator==(const IccParametric&, const IccParametric&) = default;
};
using IccCurve = std::variant<IccGamma, IccSampled, IccParametric>;

// The bytes of tag `sig`: the first table entry with that signature decides, and
// it counts only when its offset plus size lies within the profile. None also when
// the profile is too short for its tag table.
std::optional<base::ByteView> find_icc_tag(base::ByteView profile, IccSignature sig);
// An "XYZ " tag of at least 20 bytes: X, Y, Z at bytes 8, 12, 16.
std::optional<Xyz> read_icc_xyz(base::ByteView profile, IccSignature sig);
// A "curv" or "para" tag whose bytes hold all that its header announces.
std::optional<IccCurve> read_icc_curve(base::ByteView profile, IccSignature sig);
// `tag` when it is an "sf32" of at least 44 bytes.
std::optional<base::ByteView> icc_sf32_tag(base::ByteView tag);
// The white a chromatic adaptation matrix (an "sf32" tag of at least 44 bytes,
// nine values row-major from byte 8) adapted from: C⁻¹ · D50, or D50 itself when
// C is singular (|det| < 1e-12).
Xyz white_from_chad(base::ByteView sf32_tag);
// The Bradford adaptation from D50 to `white`: B⁻¹ · diag(cone(W) / cone(D50)) · B.
Mat3 bradford_from_d50(const Xyz& white);
Mat3 mat3_mul(const Mat3& a, const Mat3& b);
// A "desc" tag's ASCII text or an "mluc" tag's first record (UTF-16BE), as UTF-8
// with invalid sequences replaced; empty for anything else.
std::string read_icc_description(base::ByteView tag);
// The name of a profile without a description.
std::string_view default_icc_name();

// What a matrix/TRC profile says.
struct IccProfileInfo {
  std::string description;           // default_icc_name() when the profile has none
  IccCurve trc_r, trc_g, trc_b;      // from rTRC, gTRC, bTRC
  Mat3 to_xyz{};                     // device RGB to XYZ under `white`; columns R, G, B
  Xyz white{};                       // the profile's own white
  friend bool operator==(const IccProfileInfo&, const IccProfileInfo&) = default;
};

// An RGB profile with an XYZ connection space, three colorants and three curves;
// none ("not matrix/TRC") for anything else.
std::optional<IccProfileInfo> parse_icc_profile(base::ByteView profile);

// The linear value of device value `x` (clamped to 0..1 first).
float eval_trc(const IccCurve& curve, float x);

// The Exif LightSource code of the nearest of D65 (21), D50 (23), D55 (20), D75 (22)
// and standard light A (17) to the white (X, 1, Z); ties go to the earlier.
std::uint16_t nearest_illuminant_code(float x, float z);

}  // namespace farnu
