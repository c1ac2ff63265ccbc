/*
 * Checks the ICC reader in two ways. Profiles serialised by lcms2, and one installed on the
 * system, are parsed by parse_icc_profile and compared with what lcms2 itself reads from the same
 * bytes. Profiles from icc_builder.hpp then put malformed or unusual tags before the parser and
 * the single tag readers, where the expected answer is mostly no value or a fallback. White points
 * link the parts: they decide how colorants are adapted and which illuminant code is nearest.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <filesystem>

#include "farnu/icc.hpp"
#include "icc_builder.hpp"
#include "tools.hpp"

namespace farnu {
namespace {

using testing::build_icc;
using testing::icc_curv_tag;
using testing::icc_para_tag;
using testing::icc_tag;
using testing::matrix_trc_tags;

// ---- Profiles written by lcms2, read back by lcms2 beside ours ----

base::Bytes saved_profile(cmsHPROFILE h) {
  // lcms2 is called twice: with a null buffer it only reports the size, then it fills the buffer.
  // The handle is closed here, so the caller must not use it again.
  cmsUInt32Number n = 0;
  EXPECT_TRUE(cmsSaveProfileToMem(h, nullptr, &n));
  base::Bytes b(n);
  EXPECT_TRUE(cmsSaveProfileToMem(h, b.data(), &n));
  cmsCloseProfile(h);
  return b;
}

// Holds a factory instead of a finished curve, because lcms_rgb_profile frees the curve it is
// given and each profile needs a fresh one.
struct LcmsCurves {
  const char* name;
  cmsToneCurve* (*make)();
};

cmsToneCurve* gamma_curve() { return cmsBuildGamma(nullptr, 2.2); }
cmsToneCurve* table_curve() {
  std::vector<cmsUInt16Number> t(256);
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<cmsUInt16Number>(std::lround(65535.0 * std::pow(i / 255.0, 1.8)));
  return cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(t.size()), t.data());
}
cmsToneCurve* srgb_parametric() {
  // In lcms2's type 4 the order is g, a, b, c, d: (a·x + b)^g from d upwards and c·x below it,
  // which here is the sRGB curve.
  const double p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  return cmsBuildParametricToneCurve(nullptr, 4, p);
}

// An RGB profile of Rec. 709 primaries with `white` and one curve for all channels.
base::Bytes lcms_rgb_profile(double version, const cmsCIExyY& white, cmsToneCurve* curve) {
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  // One curve stands for three channels, so it is freed once. That may happen before saving
  // because the profile keeps its own copies.
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE h = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  // Must come before saving, since the saved bytes carry the version.
  cmsSetProfileVersion(h, version);
  return saved_profile(h);
}

// Daylight white with Y = 1. lcms2 accepts about 4000 to 25000 K; outside that range the call
// fails and the zeros set here would be returned.
cmsCIExyY white_of_temperature(double kelvin) {
  cmsCIExyY w{};
  cmsWhitePointFromTemp(&w, kelvin);
  return w;
}

// Checks our reading of `bytes` against lcms2's reading of the same bytes.
void expect_as_lcms_reads(const base::Bytes& bytes, const IccProfileInfo& info) {
  cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  ASSERT_NE(h, nullptr);
  const cmsTagSignature trc[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  const IccCurve* ours[3] = {&info.trc_r, &info.trc_g, &info.trc_b};
  for (int c = 0; c < 3; ++c) {
    // lcms2 owns what cmsReadTag returns: it is not freed here and is valid only until the profile
    // is closed.
    auto* curve = static_cast<cmsToneCurve*>(cmsReadTag(h, trc[c]));
    ASSERT_NE(curve, nullptr);
    // 0.003 and 0.02 fall in the linear part of the sRGB curve, which ends at 0.04045; the others
    // sample the power part and both ends.
    for (float x : {0.0f, 0.003f, 0.02f, 0.1f, 0.25f, 0.5f, 0.77f, 0.999f, 1.0f}) {
      SCOPED_TRACE(x);
      EXPECT_NEAR(eval_trc(*ours[c], x), cmsEvalToneCurveFloat(curve, x), 1e-4);
    }
  }
  // Colorants as lcms2 reads them, adapted back from D50 by the inverse of its chad.
  const cmsTagSignature colorant[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  // Row-major with one colorant per column, the layout of to_xyz: X goes to c[k], Y to c[3 + k]
  // and Z to c[6 + k].
  double c[9];
  for (int k = 0; k < 3; ++k) {
    auto* xyz = static_cast<cmsCIEXYZ*>(cmsReadTag(h, colorant[k]));
    ASSERT_NE(xyz, nullptr);
    c[k] = xyz->X;
    c[3 + k] = xyz->Y;
    c[6 + k] = xyz->Z;
  }
  // lcms2's Bradford adaptation of each colorant from D50 to our white.
  const cmsCIEXYZ white{info.white[0], info.white[1], info.white[2]};
  for (int k = 0; k < 3; ++k) {
    const cmsCIEXYZ d50_colorant{c[k], c[3 + k], c[6 + k]};
    cmsCIEXYZ want{};
    // The stored colorants are relative to D50 while to_xyz is relative to the profile's own
    // white, so the two can be compared only after this step.
    ASSERT_TRUE(cmsAdaptToIlluminant(&want, cmsD50_XYZ(), &white, &d50_colorant));
    EXPECT_NEAR(info.to_xyz[k], want.X, 1e-3) << "column " << k;
    EXPECT_NEAR(info.to_xyz[3 + k], want.Y, 1e-3) << "column " << k;
    EXPECT_NEAR(info.to_xyz[6 + k], want.Z, 1e-3) << "column " << k;
  }
  cmsCloseProfile(h);
}

// Two versions, three curve kinds and three whites give 18 profiles. 5003 K lies close to D50,
// where adaptation changes little; 6504 K and 7500 K make it matter.
TEST(IccProfile, LcmsProfilesReadAsLcmsReadsThem) {
  const LcmsCurves curves[] = {{"gamma", gamma_curve}, {"table", table_curve}, {"parametric", srgb_parametric}};
  for (double version : {2.1, 4.3}) {
    for (const auto& k : curves) {
      for (double kelvin : {5003.0, 6504.0, 7500.0}) {
        SCOPED_TRACE(std::string(k.name) + " v" + std::to_string(version) + " " + std::to_string(kelvin) + " K");
        const cmsCIExyY white = white_of_temperature(kelvin);
        const base::Bytes bytes = lcms_rgb_profile(version, white, k.make());
        auto info = parse_icc_profile(bytes);
        ASSERT_TRUE(info.has_value());
        cmsCIEXYZ w{};
        cmsxyY2XYZ(&w, &white);
        EXPECT_NEAR(info->white[0], w.X, 1e-3);
        EXPECT_NEAR(info->white[1], w.Y, 1e-3);
        EXPECT_NEAR(info->white[2], w.Z, 1e-3);
        // Device white maps to the profile's white.
        for (int r = 0; r < 3; ++r) {
          // A row's sum is that row applied to device (1, 1, 1). The tolerance is wider than for
          // single values because three errors add up.
          EXPECT_NEAR(info->to_xyz[3 * r] + info->to_xyz[3 * r + 1] + info->to_xyz[3 * r + 2], info->white[r], 2e-3);
        }
        expect_as_lcms_reads(bytes, *info);
      }
    }
  }
}

// Renames the first tag-table entry of `sig` so that the tag is no longer found.
void hide_tag(base::Bytes& profile, const char (&sig)[5]) {
  // The entry count sits at byte 128 and the 12-byte entries start at 132, each beginning with its
  // signature.
  const std::uint32_t count = base::load_u32_be(profile.data() + 128);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t* e = profile.data() + 132 + 12 * i;
    if (base::load_u32_be(e) == icc_signature(sig)) {
      // Four bytes replace four, so every offset and size in the profile stays valid and only the
      // lookup by name changes.
      std::copy_n("zzzz", 4, e);
      return;
    }
  }
  // Without this, a profile lacking the tag would pass through unchanged and the caller would test
  // something else than it means to.
  FAIL() << "no tag " << sig;
}

// A version 4 display profile stores D50 as its media white and keeps the real one in the chad
// matrix. The same profile is therefore read twice: with its chad it gives D65, code 21, and with
// the chad hidden only D50, code 23, is left.
TEST(IccProfile, Version4SrgbTakesItsWhiteFromTheChad) {
  const base::Bytes srgb = saved_profile(cmsCreate_sRGBProfile());
  auto info = parse_icc_profile(srgb);
  ASSERT_TRUE(info.has_value());
  EXPECT_NEAR(info->white[0], 0.9505, 1e-3);
  EXPECT_NEAR(info->white[1], 1.0, 1e-3);
  EXPECT_NEAR(info->white[2], 1.089, 1e-3);
  EXPECT_EQ(nearest_illuminant_code(info->white[0], info->white[2]), 21);
  expect_as_lcms_reads(srgb, *info);

  base::Bytes without_chad = srgb;
  hide_tag(without_chad, "chad");
  auto d50 = parse_icc_profile(without_chad);
  ASSERT_TRUE(d50.has_value());
  // Exact equality: the result must be the constant itself, not a nearby decoded value.
  EXPECT_EQ(d50->white, kD50);
  EXPECT_EQ(nearest_illuminant_code(d50->white[0], d50->white[2]), 23);
}

TEST(IccProfile, ShippedSrgbProfileReadsAsLcmsReadsIt) {
  const std::filesystem::path path = "/usr/share/color/icc/sRGB.icc";
  ASSERT_TRUE(std::filesystem::exists(path)) << "icc-profiles-free is not installed (scripts/setup.sh)";
  const base::Bytes bytes = testing::read_whole(path);
  auto info = parse_icc_profile(bytes);
  ASSERT_TRUE(info.has_value());
  // "icc" is the fallback name when no description can be read, so any other text shows that the
  // tag was decoded.
  EXPECT_NE(info->description, "icc");
  // Without a chad, a white away from D50 is the stored media white.
  cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  ASSERT_NE(h, nullptr);
  // With a chad present the white is derived from that matrix, and the stored media white would be
  // the wrong thing to compare with.
  if (!cmsIsTag(h, cmsSigChromaticAdaptationTag)) {
    auto* wtpt = static_cast<cmsCIEXYZ*>(cmsReadTag(h, cmsSigMediaWhitePointTag));
    ASSERT_NE(wtpt, nullptr);
    EXPECT_NEAR(info->white[0], wtpt->X, 1e-4);
    EXPECT_NEAR(info->white[2], wtpt->Z, 1e-4);
  }
  cmsCloseProfile(h);
  expect_as_lcms_reads(bytes, *info);
}

TEST(IccProfile, OtherKindsOfProfileAreDeclined) {
  const auto curve = icc_curv_tag({});
  auto tags = matrix_trc_tags(curve, curve, curve);
  // The unchanged tags must parse first; otherwise the refusals below could have some other cause
  // than the one change each makes.
  EXPECT_TRUE(parse_icc_profile(build_icc(tags)).has_value());
  EXPECT_FALSE(parse_icc_profile(build_icc(tags, "CMYK")).has_value());
  EXPECT_FALSE(parse_icc_profile(build_icc(tags, "Lab ")).has_value());
  EXPECT_FALSE(parse_icc_profile(build_icc(tags, "RGB ", "Lab ")).has_value());
  base::Bytes not_acsp = build_icc(tags);
  not_acsp[36] = 'x';
  EXPECT_FALSE(parse_icc_profile(not_acsp).has_value());
  base::Bytes table_too_long = build_icc(tags);
  // The entry count lies at byte 128. This many 12-byte entries would need about 3 GB, far more
  // than the profile holds.
  base::store_u32_be(table_too_long.data() + 128, 0x10000000);
  EXPECT_FALSE(parse_icc_profile(table_too_long).has_value());
  // One byte short of the 132 that the header and the entry count take.
  EXPECT_FALSE(parse_icc_profile(base::ByteView(build_icc(tags)).first(131)).has_value());

  // Parametric functions run from 0 to 4. Only the green curve is bad here, and one unreadable
  // curve is enough to decline the whole profile.
  auto para5 = matrix_trc_tags(curve, icc_para_tag(5, {2.2, 1, 0, 0, 0, 0, 0}), curve);
  EXPECT_FALSE(parse_icc_profile(build_icc(para5)).has_value());
  auto unknown = matrix_trc_tags(curve, icc_tag("sf32", base::Bytes(12, 0)), curve);
  EXPECT_FALSE(parse_icc_profile(build_icc(unknown)).has_value());
  // gTRC points past the end of the profile.
  auto past = matrix_trc_tags(curve, curve, curve);
  // Index 4 is gTRC in the order of matrix_trc_tags. In 32 bits 200 + 0xFFFFFFF0 wraps to 184,
  // which would look like an end inside this 300-byte profile.
  past[4].claims = std::pair<std::uint32_t, std::uint32_t>{200, 0xFFFFFFF0u};
  EXPECT_FALSE(parse_icc_profile(build_icc(past)).has_value());
  // Missing colorant.
  auto missing = matrix_trc_tags(curve, curve, curve);
  // Removes gXYZ, the second tag in the list.
  missing.erase(missing.begin() + 1);
  EXPECT_FALSE(parse_icc_profile(build_icc(missing)).has_value());
}

TEST(IccProfile, D50WhiteWithoutChadKeepsTheColorants) {
  const auto curve = icc_curv_tag({0x0233});
  auto tags = matrix_trc_tags(curve, curve, curve);
  tags.push_back({"wtpt", testing::icc_xyz_tag(0.9642, 1.0, 0.8249), {}});
  auto info = parse_icc_profile(build_icc(tags));
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->white, kD50);
  // With a D50 white no adaptation is due, so the first column of to_xyz must equal the raw rXYZ
  // tag: 0.4361, 0.2225, 0.0139.
  const auto colorants = *read_icc_xyz(build_icc(tags), icc_signature("rXYZ"));
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(info->to_xyz[3 * r], colorants[static_cast<std::size_t>(r)], 1e-4);
  EXPECT_EQ(info->description, "icc");
}

TEST(IccProfile, WhiteAwayFromD50IsKeptAsStored) {
  const auto curve = icc_curv_tag({});
  auto tags = matrix_trc_tags(curve, curve, curve);
  tags.push_back({"wtpt", testing::icc_xyz_tag(0.9505, 1.0, 1.089), {}});
  auto info = parse_icc_profile(build_icc(tags));
  ASSERT_TRUE(info.has_value());
  EXPECT_NEAR(info->white[0], 0.9505, 1e-4);
  EXPECT_NEAR(info->white[2], 1.089, 1e-4);
}

// ---- The tag readers on hand-built tags ----

std::optional<IccCurve> curve_of(const base::Bytes& tag) {
  // The tag is wrapped in a whole profile as rTRC, so each case also goes through the table lookup
  // and its size check. Only the curve reader runs on it, so a refusal comes from the tag and not
  // from the rest of the profile.
  const auto curve = icc_curv_tag({});
  auto tags = matrix_trc_tags(tag, curve, curve);
  return read_icc_curve(build_icc(tags), icc_signature("rTRC"));
}

TEST(IccTags, CurvesReadAsTheirHeadersSay) {
  // No entries means the identity, gamma 1. A single entry is a gamma in 8.8 fixed point: 0x0233
  // is 563, and 563 / 256 = 2.19921875. From two entries on it is a sampled table.
  EXPECT_EQ(curve_of(icc_curv_tag({})), IccCurve(IccGamma{1.0f}));
  EXPECT_EQ(curve_of(icc_curv_tag({0x0233})), IccCurve(IccGamma{2.19921875f}));
  EXPECT_EQ(curve_of(icc_curv_tag({0x0200})), IccCurve(IccGamma{2.0f}));
  EXPECT_EQ(curve_of(icc_curv_tag({0, 65535})), IccCurve(IccSampled{{0.0f, 1.0f}}));
  EXPECT_FLOAT_EQ(eval_trc(*curve_of(icc_curv_tag({0, 65535})), 0.3f), 0.3f);

  base::Bytes para0 = icc_para_tag(0, {});
  // Written as the raw fixed-point integer, so the expected float is plain: 157286 / 65536 =
  // 2.3999939.
  testing::icc_put32(para0, 157286);
  EXPECT_EQ(curve_of(para0), IccCurve(IccParametric{.function = 0, .g = 2.3999939f}));
  EXPECT_EQ(curve_of(icc_para_tag(5, {1, 1, 1, 1, 1, 1, 1})), std::nullopt);
  // c is 0 here, so everything below d = 0.04045 must give 0. Using the power part at 0.02 by
  // mistake would give about 0.0018.
  auto type3 = curve_of(icc_para_tag(3, {2.4, 1 / 1.055, 0.055 / 1.055, 0.0, 0.04045}));
  ASSERT_TRUE(type3.has_value());
  EXPECT_FLOAT_EQ(eval_trc(*type3, 0.02f), 0.0f);
}

TEST(IccTags, TagsShorterThanTheirHeadersAreNone) {
  base::Bytes table = icc_curv_tag({1, 2, 3, 4});
  testing::icc_put32(table, 0);  // padding the curve does not own
  // Nine entries need 12 + 18 = 30 bytes, but the tag has 24 even with the padding.
  base::store_u32_be(table.data() + 8, 9);  // nine entries announced, four present
  EXPECT_EQ(curve_of(table), std::nullopt);
  // Ten bytes end in the middle of the entry count, which occupies bytes 8 to 11.
  EXPECT_EQ(curve_of(base::Bytes{'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0}), std::nullopt);
  EXPECT_EQ(curve_of(icc_para_tag(4, {2.4, 1, 0, 0, 0})), std::nullopt);  // e and f missing
  base::Bytes huge = icc_curv_tag({1, 2});
  // In 32 bits 12 + 2 × count would wrap to 10, less than the tag's 16 bytes, so the length check
  // must not be done in that width.
  base::store_u32_be(huge.data() + 8, 0xFFFFFFFF);
  EXPECT_EQ(curve_of(huge), std::nullopt);

  const auto curve = icc_curv_tag({});
  auto tags = matrix_trc_tags(curve, curve, curve);
  // One byte short of the 20 an XYZ tag needs. The builder pads the data back to 20, so only the
  // announced size gives the cut away.
  tags[0].data.resize(19);
  EXPECT_EQ(read_icc_xyz(build_icc(tags), icc_signature("rXYZ")), std::nullopt);
}

TEST(IccTags, FirstTableEntryOfASignatureDecides) {
  const auto curve = icc_curv_tag({});
  auto tags = matrix_trc_tags(curve, curve, curve);
  // A broken rXYZ entry goes in front of the intact one. The reader must answer for the first and
  // not move on to the second.
  tags.insert(tags.begin(), {"rXYZ", testing::icc_xyz_tag(1, 1, 1), std::pair<std::uint32_t, std::uint32_t>{0, 0xFFFFFFFF}});
  const auto profile = build_icc(tags);
  EXPECT_EQ(read_icc_xyz(profile, icc_signature("rXYZ")), std::nullopt);
  EXPECT_EQ(find_icc_tag(profile, icc_signature("nope")), std::nullopt);
  // Offset and size that wrap in 32 bits are out of range.
  tags[0].claims = std::pair<std::uint32_t, std::uint32_t>{0x10, 0xFFFFFFF8u};
  EXPECT_EQ(find_icc_tag(build_icc(tags), icc_signature("rXYZ")), std::nullopt);
}

TEST(IccTags, ChadAndBradford) {
  base::Bytes zeros = icc_tag("sf32", base::Bytes(36, 0));
  ASSERT_TRUE(icc_sf32_tag(zeros).has_value());
  // An all-zero matrix has no inverse, so no white can be recovered and D50 is the answer.
  EXPECT_EQ(white_from_chad(zeros), kD50);
  // The tag is 8 + 36 = 44 bytes, so 43 cuts into the ninth value.
  EXPECT_EQ(icc_sf32_tag(base::ByteView(zeros).first(43)), std::nullopt);
  EXPECT_EQ(icc_sf32_tag(icc_tag("XYZ ", base::Bytes(36, 0))), std::nullopt);

  // D50 to D50 is the identity, within the published matrices' digits.
  const Mat3 same = bradford_from_d50(kD50);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(same[static_cast<std::size_t>(3 * r + c)], r == c ? 1.0 : 0.0, 1e-5);
  }
  const Mat3 a = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const Mat3 b = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  // The order of the factors shows in the first element: a·b gives 9 + 12 + 9 = 30, while b·a
  // would give 90.
  EXPECT_EQ(mat3_mul(a, b), (Mat3{30, 24, 18, 84, 69, 54, 138, 114, 90}));
}

TEST(IccTags, Descriptions) {
  base::Bytes desc;
  testing::icc_put32(desc, 9);
  // The explicit length keeps the three zero bytes, which a plain literal would drop. The count
  // covers them, but the text ends at the first.
  testing::icc_put_text(desc, std::string("Camera\0\0\0", 9));
  EXPECT_EQ(read_icc_description(icc_tag("desc", desc)), "Camera");
  // A count past the tag is cut at the tag's end.
  base::Bytes long_count;
  testing::icc_put32(long_count, 1000);
  testing::icc_put_text(long_count, "Wide");
  EXPECT_EQ(read_icc_description(icc_tag("desc", long_count)), "Wide");

  // Builds a tag with one record. The offset counts from the start of the tag, so the text begins
  // at 8 + 4 + 4 + 12 = 28, and the length is in bytes: six UTF-16 units make 12.
  auto mluc = [](std::uint32_t length, std::uint32_t offset) {
    base::Bytes body;
    testing::icc_put32(body, 1);   // records
    testing::icc_put32(body, 12);  // record size
    testing::icc_put_text(body, "enUS");
    testing::icc_put32(body, length);
    testing::icc_put32(body, offset);
    for (char16_t c : std::u16string(u"sRGB \u00e9")) testing::icc_put16(body, static_cast<std::uint16_t>(c));
    return icc_tag("mluc", body);
  };
  EXPECT_EQ(read_icc_description(mluc(12, 28)), "sRGB \xc3\xa9");
  // 30 + 12 = 42 runs past the 40-byte tag. Unlike a "desc" count, this is not cut short but gives
  // an empty text, which parse_icc_profile below turns into "icc".
  EXPECT_EQ(read_icc_description(mluc(12, 30)), "");
  EXPECT_EQ(read_icc_description(icc_tag("text", base::Bytes(8, 'a'))), "");

  const auto curve = icc_curv_tag({});
  auto tags = matrix_trc_tags(curve, curve, curve);
  tags.push_back({"desc", mluc(12, 30), {}});
  EXPECT_EQ(parse_icc_profile(build_icc(tags))->description, "icc");
}

// Only X and Z are passed, Y being taken as 1. The last case matches no illuminant exactly and
// must still go to the closest, 21.
TEST(IccTags, NearestIlluminant) {
  struct Case {
    float x, z;
    std::uint16_t code;
  };
  const Case cases[] = {
      {0.9505f, 1.0890f, 21}, {0.95682f, 0.92149f, 20}, {0.9642f, 0.8249f, 23},
      {0.94972f, 1.22638f, 22}, {1.0985f, 0.35585f, 17}, {0.95f, 1.1f, 21},
  };
  for (const auto& c : cases) EXPECT_EQ(nearest_illuminant_code(c.x, c.z), c.code) << c.x << " " << c.z;
}

}  // namespace
}  // namespace farnu
