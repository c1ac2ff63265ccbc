// A matrix/TRC profile read whole: the tag readers in the order the import needs
// them, declining at the first that fails.

#include <algorithm>
#include <cmath>

#include "farnu/icc.hpp"

namespace farnu {

namespace {

// The tag count sits at byte 128 and 12-byte entries follow from 132. The count is widened to 64
// bits so that 12 × count cannot wrap and let a short profile through.
bool profile_header_fits(base::ByteView p) {
  if (p.size() < 132) return false;
  if (base::load_u32_be(p.data() + 36) != icc_signature("acsp")) return false;
  if (base::load_u32_be(p.data() + 16) != icc_signature("RGB ")) return false;
  if (base::load_u32_be(p.data() + 20) != icc_signature("XYZ ")) return false;
  const std::uint64_t count = base::load_u32_be(p.data() + 128);
  return p.size() >= 132 + 12 * count;
}

// Y is not compared; X and Z must each lie within 0.001.
bool near_d50(const Xyz& w) {
  return std::fabs(w[0] - kD50[0]) <= 0.001f && std::fabs(w[2] - kD50[2]) <= 0.001f;
}

// Functions 1 and 2 switch at x = −b / a, where the base of the power reaches zero; 3 and 4 switch
// to a straight line below d. An unknown function returns x unchanged.
float parametric_value(const IccParametric& p, float x) {
  switch (p.function) {
    case 0: return std::pow(x, p.g);
    case 1: return x >= -p.b / p.a ? std::pow(p.a * x + p.b, p.g) : 0.0f;
    case 2: return x >= -p.b / p.a ? std::pow(p.a * x + p.b, p.g) + p.c : p.c;
    case 3: return x >= p.d ? std::pow(p.a * x + p.b, p.g) : p.c * x;
    case 4: return x >= p.d ? std::pow(p.a * x + p.b, p.g) + p.e : p.c * x + p.f;
    default: return x;
  }
}

}  // namespace

std::optional<IccProfileInfo> parse_icc_profile(base::ByteView profile) {
  if (!profile_header_fits(profile)) return std::nullopt;
  auto r = read_icc_xyz(profile, icc_signature("rXYZ"));
  auto g = read_icc_xyz(profile, icc_signature("gXYZ"));
  auto b = read_icc_xyz(profile, icc_signature("bXYZ"));
  if (!r || !g || !b) return std::nullopt;
  auto tr = read_icc_curve(profile, icc_signature("rTRC"));
  auto tg = read_icc_curve(profile, icc_signature("gTRC"));
  auto tb = read_icc_curve(profile, icc_signature("bTRC"));
  if (!tr || !tg || !tb) return std::nullopt;

  // A missing white tag becomes D50 and so passes the test below, which means chad is consulted in
  // that case too.
  Xyz white = read_icc_xyz(profile, icc_signature("wtpt")).value_or(kD50);
  if (near_d50(white)) {
    // A version 4 profile stores D50 as its white and the white it came from in its chad.
    auto chad = find_icc_tag(profile, icc_signature("chad"));
    auto sf32 = chad ? icc_sf32_tag(*chad) : std::nullopt;
    white = sf32 ? white_from_chad(*sf32) : kD50;
  }
  // Listed as all X, then all Y, then all Z, so each colorant forms a column.
  const Mat3 colorants = {(*r)[0], (*g)[0], (*b)[0], (*r)[1], (*g)[1], (*b)[1], (*r)[2], (*g)[2], (*b)[2]};

  IccProfileInfo info{.description = {},
                      .trc_r = std::move(*tr),
                      .trc_g = std::move(*tg),
                      .trc_b = std::move(*tb),
                      .to_xyz = mat3_mul(bradford_from_d50(white), colorants),
                      .white = white};
  // A missing or empty description does not decline the profile; the default name takes its place.
  if (auto desc = find_icc_tag(profile, icc_signature("desc"))) info.description = read_icc_description(*desc);
  if (info.description.empty()) info.description = default_icc_name();
  return info;
}

// NaN is handled first because clamp would let it through, and the table index below needs a
// number from 0 to 1.
float eval_trc(const IccCurve& curve, float x) {
  x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
  if (auto* gamma = std::get_if<IccGamma>(&curve)) return std::pow(x, gamma->g);
  if (auto* p = std::get_if<IccParametric>(&curve)) return parametric_value(*p, x);
  const auto& t = std::get<IccSampled>(curve).values;
  if (t.size() < 2) return x;
  const float pos = x * static_cast<float>(t.size() - 1);
  // Capping at size − 2 keeps i + 1 inside the table. With five entries, x = 0.6 gives position
  // 2.4, four tenths of the way from t[2] to t[3]; x = 1 gives i = 3 and a fraction of 1, which is
  // t[4].
  const std::size_t i = std::min(static_cast<std::size_t>(pos), t.size() - 2);
  return t[i] + (t[i + 1] - t[i]) * (pos - static_cast<float>(i));
}

std::uint16_t nearest_illuminant_code(float x, float z) {
  struct White {
    std::uint16_t code;
    float x, z;
  };
  constexpr White kWhites[] = {
      {21, 0.95047f, 1.08883f},  // D65
      {23, 0.96422f, 0.82521f},  // D50
      {20, 0.95682f, 0.92149f},  // D55
      {22, 0.94972f, 1.22638f},  // D75
      {17, 1.0985f, 0.35585f},   // standard light A
  };
  // The first entry is also the answer for NaN input, whose distances never compare as smaller.
  // Equal distances keep the earlier entry.
  std::uint16_t best = kWhites[0].code;
  float best_d = INFINITY;
  for (const White& w : kWhites) {
    const float d = (x - w.x) * (x - w.x) + (z - w.z) * (z - w.z);
    if (d < best_d) {
      best_d = d;
      best = w.code;
    }
  }
  return best;
}

}  // namespace farnu
