// The tag readers of a matrix/TRC profile. Every length is checked before the
// bytes it covers are read; sums of two 32-bit fields are taken in 64 bits.

#include <algorithm>
#include <cmath>

#include "base/utf8.hpp"
#include "farnu/icc.hpp"
#include "qxd/debug_text.hpp"

namespace farnu {

namespace {

// The tag count sits right after the header, at byte 128, so the 12-byte entries (signature,
// offset, size, four bytes each) start at byte 132.
constexpr std::size_t kIccHeaderSize = 128;
constexpr std::size_t kTagEntrySize = 12;

std::uint32_t icc_u32(base::ByteView b, std::size_t at) { return base::load_u32_be(b.data() + at); }
std::uint16_t icc_u16(base::ByteView b, std::size_t at) { return base::load_u16_be(b.data() + at); }
// The word is made signed before the division, so the top bit counts as a sign: 0x00018000 gives
// 1.5 and 0xFFFF0000 gives -1.0. No bounds are checked here; callers compare the tag's size first.
float icc_s15f16(base::ByteView b, std::size_t at) {
  return static_cast<float>(static_cast<std::int32_t>(icc_u32(b, at))) / 65536.0f;
}
IccSignature icc_type(base::ByteView tag) { return icc_u32(tag, 0); }

// The entry count at byte 8 picks the form: none is the identity, one is a gamma in 8.8 fixed
// point, more is a sampled table.
std::optional<IccCurve> curve_from_curv(base::ByteView tag) {
  if (tag.size() < 12) return std::nullopt;
  const std::uint64_t n = icc_u32(tag, 8);
  if (n == 0) return IccGamma{1.0f};
  if (tag.size() < 12 + 2 * n) return std::nullopt;  // n < 2^32, so 2n never wraps in 64 bits
  // A count of one holds a gamma, not a sample: 0x0233 is 563, and 563 / 256 is about 2.2.
  if (n == 1) return IccGamma{static_cast<float>(icc_u16(tag, 12)) / 256.0f};
  IccSampled s;
  s.values.resize(static_cast<std::size_t>(n));
  // Dividing by 65535, not 65536, makes the highest code exactly 1.0.
  for (std::size_t i = 0; i < n; ++i) s.values[i] = static_cast<float>(icc_u16(tag, 12 + 2 * i)) / 65535.0f;
  return s;
}

std::optional<IccCurve> curve_from_para(base::ByteView tag) {
  if (tag.size() < 12) return std::nullopt;
  const std::uint16_t function = icc_u16(tag, 8);
  // Parameters each type carries: g; g a b; g a b c; g a b c d; g a b c d e f.
  constexpr std::size_t kParams[] = {1, 3, 4, 5, 7};
  // Must come before kParams is indexed, as that table has entries for types 0 to 4 only.
  if (function >= 5) return std::nullopt;
  const std::size_t count = kParams[function];
  if (tag.size() < 12 + 4 * count) return std::nullopt;
  // Parameters the type does not carry stay zero, so type 0 yields its g followed by six zeros.
  float p[7] = {};
  for (std::size_t i = 0; i < count; ++i) p[i] = icc_s15f16(tag, 12 + 4 * i);
  return IccParametric{function, p[0], p[1], p[2], p[3], p[4], p[5], p[6]};
}

// Decodes UTF-16BE, an unpaired surrogate becoming U+FFFD.
std::string utf16be_to_utf8(base::ByteView b) {
  std::u32string points;
  // The bound needs two whole bytes, so an odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
    char32_t u = icc_u16(b, i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
      char32_t lo = icc_u16(b, i + 2);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. The extra step of 2 skips the low half, which would otherwise be read again as
        // unpaired.
        points.push_back(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        i += 2;
        continue;
      }
    }
    points.push_back(u >= 0xD800 && u <= 0xDFFF ? U'\uFFFD' : u);
  }
  std::string out;
  for (char32_t c : points) qxd::append_utf8(out, c);
  return out;
}

// The published Bradford cone matrix and its published inverse.
constexpr Mat3 kBradford = {0.8951f, 0.2664f, -0.1614f, -0.7502f, 1.7135f, 0.0367f, 0.0389f, -0.0685f, 1.0296f};
constexpr Mat3 kBradfordInverse = {0.9869929f, -0.1470543f, 0.1599627f, 0.4323053f, 0.5183603f,
                                   0.0492912f, -0.0085287f, 0.0400428f, 0.9684867f};
// This is kBradford applied to the white (0.9642, 1, 0.8249), worked out ahead, so it has to
// change whenever kBradford does.
constexpr Xyz kD50Cone = {0.99631655f, 1.020431f, 0.8183244f};

}  // namespace

// Scans the tag table and returns a view into the profile, not a copy, so the profile's bytes must
// outlive the result. The first entry with the signature decides: if its range runs past the end,
// the search stops without trying later duplicates.
std::optional<base::ByteView> find_icc_tag(base::ByteView profile, IccSignature sig) {
  if (profile.size() < kIccHeaderSize + 4) return std::nullopt;
  const std::uint64_t count = icc_u32(profile, kIccHeaderSize);
  if (profile.size() < kIccHeaderSize + 4 + kTagEntrySize * count) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kIccHeaderSize + 4 + kTagEntrySize * i;
    if (icc_u32(profile, at) != sig) continue;
    const std::uint64_t offset = icc_u32(profile, at + 4);
    const std::uint64_t size = icc_u32(profile, at + 8);
    if (offset + size > profile.size()) return std::nullopt;
    return profile.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
  }
  return std::nullopt;
}

std::optional<Xyz> read_icc_xyz(base::ByteView profile, IccSignature sig) {
  auto tag = find_icc_tag(profile, sig);
  // 20 bytes are the type, four more bytes and three 4-byte numbers, the last of them at byte 16.
  if (!tag || tag->size() < 20 || icc_type(*tag) != icc_signature("XYZ ")) return std::nullopt;
  return Xyz{icc_s15f16(*tag, 8), icc_s15f16(*tag, 12), icc_s15f16(*tag, 16)};
}

std::optional<IccCurve> read_icc_curve(base::ByteView profile, IccSignature sig) {
  auto tag = find_icc_tag(profile, sig);
  if (!tag || tag->size() < 4) return std::nullopt;
  switch (icc_type(*tag)) {
    case icc_signature("curv"): return curve_from_curv(*tag);
    case icc_signature("para"): return curve_from_para(*tag);
    default: return std::nullopt;
  }
}

std::optional<base::ByteView> icc_sf32_tag(base::ByteView tag) {
  // 44 bytes are the 8 before the values plus nine 4-byte matrix elements.
  if (tag.size() < 44 || icc_type(tag) != icc_signature("sf32")) return std::nullopt;
  return tag;
}

// The matrix C takes the source white to D50, so the source white is C⁻¹ · D50. A short tag or a
// near-singular matrix falls back to D50 itself.
Xyz white_from_chad(base::ByteView sf32_tag) {
  if (sf32_tag.size() < 44) return kD50;
  double m[9];
  for (std::size_t i = 0; i < 9; ++i) m[i] = icc_s15f16(sf32_tag, 8 + 4 * i);
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  if (!(std::fabs(det) >= 1e-12)) return kD50;
  // C⁻¹ by cofactors, applied to D50.
  const double inv[9] = {
      (m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
      (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
      (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det,
  };
  Xyz w{};
  for (std::size_t r = 0; r < 3; ++r) {
    w[r] = static_cast<float>(inv[3 * r] * kD50[0] + inv[3 * r + 1] * kD50[1] + inv[3 * r + 2] * kD50[2]);
  }
  return w;
}

// Builds B⁻¹ · diag(k) · B, where k is the cone response of the given white over that of D50. The
// result takes colours adapted to D50 to that white; for D50 itself each k is about 1 and the
// matrix is close to the identity.
Mat3 bradford_from_d50(const Xyz& white) {
  Xyz cone{};
  for (std::size_t r = 0; r < 3; ++r) {
    cone[r] = kBradford[3 * r] * white[0] + kBradford[3 * r + 1] * white[1] + kBradford[3 * r + 2] * white[2];
  }
  Mat3 scaled = kBradford;
  for (std::size_t r = 0; r < 3; ++r) {
    const float k = cone[r] / kD50Cone[r];
    for (std::size_t c = 0; c < 3; ++c) scaled[3 * r + c] *= k;
  }
  return mat3_mul(kBradfordInverse, scaled);
}

// Row-major product a · b, so on a column vector b acts first. Callers rely on that order.
Mat3 mat3_mul(const Mat3& a, const Mat3& b) {
  Mat3 out{};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
    }
  }
  return out;
}

std::string read_icc_description(base::ByteView tag) {
  if (tag.size() < 12) return {};
  if (icc_type(tag) == icc_signature("desc")) {
    const std::uint64_t count = icc_u32(tag, 8);
    // The stated length is cut to the tag: a count of 100 in a 40-byte tag ends at 40 and leaves
    // 28 bytes of text.
    const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(12 + count, tag.size()));
    std::string text = base::utf8_lossy(base::as_chars(tag.subspan(12, end - 12)));
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
  if (icc_type(tag) == icc_signature("mluc")) {
    // 28 bytes cover the 16 before the records and the first 12-byte record, which is the only one
    // read, whatever its language.
    if (tag.size() < 28 || icc_u32(tag, 8) == 0) return {};
    const std::uint64_t length = icc_u32(tag, 20);
    const std::uint64_t offset = icc_u32(tag, 24);
    if (offset + length > tag.size()) return {};
    // The offset counts from the start of the tag. Clearing the lowest bit of the length keeps
    // whole UTF-16 units, so 7 becomes 6.
    return utf16be_to_utf8(tag.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length & ~1ull)));
  }
  return {};
}

std::string_view default_icc_name() { return "icc"; }

}  // namespace farnu
