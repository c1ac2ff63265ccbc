/*
 * Checks the colour arithmetic from input samples to display bytes: transfer curves, ICC handling,
 * fixed-point channel coefficients, render matrices and sRGB encoding. Expected values are either
 * worked out by hand or recomputed here from the formula, so a change in rounding, clamping or
 * evaluation order can show up as a difference of one. Refusals of short or malformed input are
 * tested beside the normal results.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "farnu/camera_matrix.hpp"
#include "farnu/convert.hpp"
#include "icc_builder.hpp"

namespace farnu {
namespace {

constexpr Mat3 kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST(Convert, SrgbTableAndFloatSrgbAgree) {
  const ByteTable& t = srgb_byte_table();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[255], 65535);
  // Equal addresses show that repeated calls return the same table rather than a fresh copy.
  EXPECT_EQ(&t, &srgb_byte_table());
  // Entry i against the curve in double precision.
  for (int i = 0; i < 256; ++i) {
    const double x = i / 255.0;
    const double y = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    // Rounding to a whole number accounts for up to 0.5 of difference; the remaining 0.01 is slack
    // for the arithmetic.
    EXPECT_NEAR(t[i], y * 65535, 0.51) << i;
  }
  std::vector<std::uint16_t> r(2), g(2), b(2);
  const std::vector<float> samples = {0.04045f, 1.5f, -1.0f, 0.5f, 0.5f, 0.5f};
  ASSERT_TRUE(linearise_float_rgb(samples, 3, SrgbTransfer{}, 0, 2, r, g, b));
  // 0.04045 is the last input on the straight part of the curve: 0.04045 / 12.92 × 65535 is about
  // 205.2.
  EXPECT_EQ(r[0], 205);
  EXPECT_EQ(g[0], 65535);  // clamped to 1
  EXPECT_EQ(b[0], 0);      // clamped to 0
  EXPECT_NEAR(r[1], std::pow((0.5 + 0.055) / 1.055, 2.4) * 65535, 1.0);
  // Linear and gamma transfers, and an alpha sample that is ignored.
  const std::vector<float> rgba = {0.25f, 0.5f, 1.0f, 0.0f};
  ASSERT_TRUE(linearise_float_rgb(rgba, 4, LinearTransfer{}, 0, 1, r, g, b));
  EXPECT_EQ(r[0], 16384);  // 16383.75 rounds up
  EXPECT_EQ(g[0], 32768);
  ASSERT_TRUE(linearise_float_rgb(rgba, 4, GammaTransfer{2.0f}, 0, 1, r, g, b));
  EXPECT_EQ(g[0], 16384);
  // Two RGBA pixels need eight samples and only four are given, so the call must refuse.
  EXPECT_FALSE(linearise_float_rgb(rgba, 4, LinearTransfer{}, 0, 2, r, g, b));
}

TEST(Convert, Rgb8AssumedSrgbAndAlpha) {
  const base::Bytes rgba = {255, 255, 255, 0, 255, 128, 0, 255};
  const auto out = linearise_rgb8(rgba, 4, 2, std::nullopt, "webp_assumed_srgb");
  // The result is planar, two reds, two greens, then two blues. The first pixel is white with
  // alpha 0 and comes out black; the second is opaque and keeps its colour.
  EXPECT_EQ(out.planes, (std::vector<std::uint16_t>{0, 65535, 0, srgb_byte_table()[128], 0, 0}));
  EXPECT_EQ(out.source, "webp_assumed_srgb");
  EXPECT_EQ(out.matrix, kSrgbToQxdRgb);
  EXPECT_EQ(out.illuminant, 21);
  EXPECT_EQ(out.tier, qxd::ProfileTier::assumed);

  // Four bytes cannot form a profile, so the assumed source is used and its name records that the
  // embedded one was declined.
  const base::Bytes junk = {1, 2, 3, 4};
  const auto refused = linearise_rgb8(base::Bytes{10, 20, 30}, 3, 1, base::ByteView(junk), "jpeg_assumed_srgb");
  EXPECT_EQ(refused.source, "jpeg_assumed_srgb (embedded ICC not matrix/TRC — declined)");
  EXPECT_EQ(refused.tier, qxd::ProfileTier::assumed);
}

TEST(Convert, Rgb8ThroughAnIccProfile) {
  const base::Bytes curve = testing::icc_curv_tag({0x0200});  // gamma 2.0
  const base::Bytes icc = testing::build_icc(testing::matrix_trc_tags(curve, curve, curve));
  const auto out = linearise_rgb8(base::Bytes{0, 128, 255}, 3, 1, base::ByteView(icc), "jpeg_assumed_srgb");
  EXPECT_EQ(out.tier, qxd::ProfileTier::model);
  // The middle value is about 16512.50, right at a rounding boundary, so the expectation is
  // computed in float.
  const float x = 128.0f / 255.0f;
  EXPECT_EQ(out.planes, (std::vector<std::uint16_t>{0, static_cast<std::uint16_t>(std::round(x * x * 65535.0f)),
                                                    65535}));
  const auto info = parse_icc_profile(icc);
  ASSERT_TRUE(info);
  EXPECT_EQ(out.source, "icc:" + info->description);
  EXPECT_EQ(out.matrix, mat3_mul(kXyzToQxdRgb, info->to_xyz));
  EXPECT_EQ(out.illuminant, nearest_illuminant_code(info->white[0], info->white[2]));
}

TEST(Convert, CoefficientsFoldLevelsAndWeights) {
  const float black[] = {256.0f}, white[] = {65535.0f};
  const double ones[] = {1, 1, 1};
  const auto c = channel_coefficients(3, black, white, std::nullopt, ones);
  ASSERT_TRUE(c);
  // Black 256 maps to 0 and white 65535 to itself, so the gain is 65535 / (65535 - 256).
  // Coefficients and offsets are held as whole numbers scaled by 2^24, which is 16777216.
  const double f = 65535.0 / 65279.0;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(c->coefficients[i][k], i == k ? std::llround(f * 16777216.0) : 0);
    }
    EXPECT_EQ(c->offsets[i], std::llround(f * 16777216.0 * 256.0));
  }
  RenderedRgb out;
  const std::uint16_t rgb16[] = {65535, 256, 0};
  ASSERT_TRUE(convert_rgb16_rows(out, rgb16, 1, 1, *c));
  // The sample 0 lies below black and gives -256 × 65535 / 65279, about -257. Negative results are
  // kept here, not clamped.
  EXPECT_EQ(out.samples, (std::vector<std::int32_t>{65535, 0, -257}));
  // The same through planes one value apart.
  ASSERT_TRUE(planar_rgb_rows(out, rgb16, 1, 1, 1, *c));
  EXPECT_EQ(out.samples, (std::vector<std::int32_t>{65535, 0, -257}));

  const double bayer[] = {1, 2, 1};
  const float zero[] = {0.0f};
  const auto cb = channel_coefficients(3, zero, white, std::nullopt, bayer);
  ASSERT_TRUE(cb);
  // A weight divides its channel's gain: with black at 0 the gain is 1, so red gets 2^24 and
  // green, weighted 2, gets 2^23.
  EXPECT_EQ(cb->coefficients[1][1] * 2, cb->coefficients[0][0]);

  const float two[] = {0.0f, 0.0f};
  const auto bad = channel_coefficients(3, two, white, std::nullopt, ones);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "black level: 2 entries for 3 channels — neither scalar nor per-channel");
  // Black equal to white leaves no range to divide by; the coefficients become 0 and the call
  // still succeeds.
  const float empty_range[] = {65535.0f};
  const auto dead = channel_coefficients(3, empty_range, white, std::nullopt, ones);
  ASSERT_TRUE(dead);
  EXPECT_EQ(dead->coefficients[0], (std::array<std::int64_t, 3>{0, 0, 0}));
  // Short input and too few triples are refused, not read past.
  EXPECT_FALSE(convert_rgb16_rows(out, std::span(rgb16, 2), 1, 1, *c));
  ChannelCoefficients two_triples{{{1, 0, 0}, {0, 1, 0}}, {}};
  EXPECT_FALSE(planar_rgb_rows(out, rgb16, 1, 1, 1, two_triples));
}

TEST(Convert, RenderMatrices) {
  // No profile: identity source on white (1, 1, 1), scaled by 2^EV.
  const auto plain = render_matrix_for(std::nullopt, 1.0f);
  ASSERT_TRUE(plain);
  // One stop of exposure is a factor of 2^1, hence the 2.0 passed as the scale.
  const auto base = white_normalised_matrix(1.0f, 1.0f, kIdentity, 2.0f);
  EXPECT_EQ(*plain, *base);
  ColourProfile other;
  other.target = "camera_rgb";
  other.patches.push_back(qxd::ProfilePatch{});
  // Refused although a patch is present, because the target is not "qxd_rgb"; the next profile has
  // the right target but no patch.
  EXPECT_FALSE(render_matrix_for(other, 0.0f));
  ColourProfile empty;
  empty.target = "qxd_rgb";
  EXPECT_FALSE(render_matrix_for(empty, 0.0f));
  EXPECT_FALSE(white_normalised_matrix(NAN, NAN, kIdentity, 1.0f));
  EXPECT_FALSE(white_normalised_matrix(INFINITY, 0.0f, kIdentity, 1.0f));
  // D65 white through an sRGB source: the largest render-RGB component of white is 1.
  ColourProfile srgb;
  srgb.target = "qxd_rgb";
  qxd::ProfilePatch e;
  e.matrix = kSrgbToQxdRgb;
  e.illuminant = 21;
  srgb.patches.push_back(e);
  const auto m = render_matrix_for(srgb, 0.0f);
  ASSERT_TRUE(m);
  const auto [wx, wz] = illuminant_white(21);
  const Mat3& w = kXyzToRenderRgb;
  float mx = 0;
  // White is given by X and Z with Y fixed at 1, so the middle matrix entry is added without a
  // factor. The sum keeps this grouping because float addition depends on its order.
  for (int k = 0; k < 3; ++k) mx = std::max(mx, (w[3 * k] * wx + w[3 * k + 1]) + w[3 * k + 2] * wz);
  const Mat3 expect = mat3_mul(kQxdRgbToRenderRgb, kSrgbToQxdRgb);
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ((*m)[i], expect[i] * (1.0f / mx));
  EXPECT_EQ(illuminant_white(17), illuminant_white(2));
  // Code 99 has no white of its own here and gets the one for 21.
  EXPECT_EQ(illuminant_white(99), illuminant_white(21));
}

TEST(Convert, SrgbBytesWithAndWithoutTheShoulder) {
  EXPECT_EQ(shoulder(0.0f), 0.0f);
  // Half of full scale is lifted from 0.5 to 0.6875, while 0 and 1 stay where they are.
  EXPECT_EQ(shoulder(32768.0f / 65535.0f), 45056.0f / 65535.0f);
  EXPECT_EQ(shoulder(1.0f), 1.0f);
  EXPECT_EQ(shoulder(NAN), 0.0f);
  const std::int32_t samples[] = {65535, 0, -5, 32768, 32768, 32768};
  std::uint8_t out[6];
  ASSERT_TRUE(encode_srgb8_rows(out, samples, 1, 1.0f / 65535.0f, kIdentity, false));
  // The sample -5 clamps to 0, and linear 0.5 encodes to about 0.735, which is 188 of 255.
  EXPECT_EQ((std::vector<std::uint8_t>(out, out + 6)), (std::vector<std::uint8_t>{255, 0, 0, 188, 188, 188}));
  ASSERT_TRUE(encode_srgb8_rows(out, samples, 1, 1.0f / 65535.0f, kIdentity, true));
  // With the shoulder, 0.5 first becomes 0.6875, which encodes to 216; the black and full-scale
  // samples do not move.
  EXPECT_EQ((std::vector<std::uint8_t>(out, out + 6)), (std::vector<std::uint8_t>{255, 0, 0, 216, 216, 216}));
  // Five entries do not make whole RGB pixels, so the call must refuse them.
  EXPECT_FALSE(encode_srgb8_rows(std::span(out, 5), std::span(samples, 5), 1, 1.0f, kIdentity, false));
}

TEST(Convert, SrgbBytesMatchTheCurveEverywhere) {
  // A dense sweep of 0..1 (and past both ends): every byte is the one the curve,
  // rounded, gives.
  std::vector<std::int32_t> samples;
  // Steps of 7 in units of 2^-24 give about 2.4 million samples, far finer than the 256 output
  // levels. The ends run 5000 units past 0 and 1 to exercise clamping, and zeros then fill the
  // last pixel.
  for (std::int32_t s = -5000; s < (1 << 24) + 5000; s += 7) samples.push_back(s);
  while (samples.size() % 3) samples.push_back(0);
  std::vector<std::uint8_t> out(samples.size());
  ASSERT_TRUE(encode_srgb8_rows(out, samples, 1, 1.0f / 16777216.0f, kIdentity, false));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Scales and clamps in float before encoding, since a wider type could round differently near
    // a byte boundary.
    const float v = std::min(std::max(static_cast<float>(samples[i]) * (1.0f / 16777216.0f), 0.0f), 1.0f);
    const float r = std::round(srgb_encode(v) * 255.0f);
    const int want = !(r > 0.0f) ? 0 : r >= 255.0f ? 255 : static_cast<int>(r);
    ASSERT_EQ(out[i], want) << samples[i];
  }
}

}  // namespace
}  // namespace farnu
