/*
 * Checks how a camera file's colour data becomes a profile. The model table is looked up directly
 * first; then camera_raw_profile is run over a table of cases that decide between the file's own
 * matrices, the model table and no profile at all, and that set the tier and class of the entries.
 * The remaining tests cover calibration, four-colour sensors and a plane set built with one given
 * matrix.
 */
#include <gtest/gtest.h>

#include "farnu/camera_matrix.hpp"
#include "farnu/idt.hpp"

namespace farnu {
namespace {

// A Nikon D700's matrix as the test's own camera: distinct, well-conditioned.
constexpr Mat3 kStdA = {0.8f, -0.2f, -0.1f, -0.4f, 1.2f, 0.2f, -0.05f, 0.1f, 0.7f};
constexpr Mat3 kD65 = {0.9f, -0.3f, -0.05f, -0.45f, 1.25f, 0.2f, -0.1f, 0.2f, 0.6f};
// Stands in the cases for a placeholder matrix, one that says nothing about the camera.
constexpr Mat3 kIdentityM = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// The second row is twice the first, so the determinant is 0 and no inverse exists.
constexpr Mat3 kSingular = {1, 2, 3, 2, 4, 6, 0, 0, 1};

// An empty argument leaves its attribute out altogether instead of writing an empty value.
base::Bytes xmp_with(std::string_view tier, std::string_view cls) {
  std::string s = "<x:xmpmeta><rdf:Description";
  if (!tier.empty()) s += " dravimol:IdtTier=\"" + std::string(tier) + "\"";
  if (!cls.empty()) s += " dravimol:IdtClass=\"" + std::string(cls) + "\"";
  s += "/></x:xmpmeta>";
  return base::Bytes(s.begin(), s.end());
}

TEST(Idt, ModelTableKnowsCamerasAndTheSigmaFp) {
  // The stray spaces, the tab and the mixed case are deliberate: lookup ignores them in both make
  // and model.
  const auto fp = lookup_model_matrices("  SIGMA ", "sigma FP\t");
  ASSERT_EQ(fp.size(), 1u);
  // Each result pairs an illuminant code with a row-major matrix.
  EXPECT_EQ(fp[0].first, 21);
  EXPECT_FLOAT_EQ(fp[0].second[0], 1.2431f);
  EXPECT_FLOAT_EQ(fp[0].second[8], 0.597f);

  const auto d700 = lookup_model_matrices("nikon", "D700");
  ASSERT_FALSE(d700.empty());
  EXPECT_EQ(d700[0].first, 21);
  // Adobe's D700 ColorMatrix2 as LibRaw holds it (÷ 10000).
  EXPECT_NEAR(d700[0].second[0], 0.8139f, 1e-4);
  EXPECT_NEAR(d700[0].second[1], -0.2171f, 1e-4);
  EXPECT_EQ(lookup_model_matrices("nikon", "D700"), lookup_model_matrices("NIKON", " d700 "));
  EXPECT_TRUE(lookup_model_matrices("Nobody", "Camera 1").empty());
  // A known make alone is not enough to match.
  EXPECT_TRUE(lookup_model_matrices("Nikon", "").empty());
}

// One row of the decision table: the colour data and tags that go in, and the profile expected
// out.
struct TrustCase {
  const char* name;
  CameraRawColour raw;
  std::optional<std::string> profile_name;
  base::Bytes xmp;
  // When false, camera_raw_profile gets a null pointer for the tags, so the row's profile name and
  // xmp have no effect.
  bool walked;
  // Expected: no profile at all, or the sources, tier and class of the entries.
  bool no_profile;
  // Compared as an ordered list, so the preferred source must come first. It is not looked at when
  // no_profile is set, nor are tier and class.
  std::vector<std::string> sources;
  qxd::ProfileTier tier;
  qxd::IdtClass idt_class;
};

CameraRawColour raw_of(std::string make, std::string model, std::optional<Mat3> m1, std::uint16_t l1,
                       std::optional<Mat3> m2, std::uint16_t l2) {
  CameraRawColour r;
  r.make = std::move(make);
  r.model = std::move(model);
  r.color_matrix1 = m1;
  r.illuminant1 = l1;
  r.color_matrix2 = m2;
  r.illuminant2 = l2;
  return r;
}

TEST(Idt, ProfileChoiceFollowsTheTrustRules) {
  using T = qxd::ProfileTier;
  using C = qxd::IdtClass;
  // The rows follow a few rules. A known camera with two distinct matrices uses the model table;
  // an unknown one keeps its own, illuminant 21 first. Equal matrices, or a single one under
  // illuminant 23, are trusted as the unit's own even for a known camera. So is a dravimol mark,
  // which counts in any case in the profile name but only in capitals in the make; its xmp can
  // then state tier and class. An identity matrix is replaced from the table or, failing that,
  // yields no profile.
  const std::vector<TrustCase> cases = {
      {"known camera uses the table", raw_of("Nikon", "D700", kStdA, 17, kD65, 21), {}, {}, true, false,
       {"adobe_model_matrix"}, T::model, C::absolute},
      {"unknown camera: D65 first", raw_of("Nobody", "X", kStdA, 17, kD65, 21), {}, {}, true, false,
       {"dng_colormatrix2", "dng_colormatrix1"}, T::model, C::absolute},
      {"equal matrices trusted", raw_of("Nikon", "D700", kD65, 17, kD65, 21), {}, {}, true, false,
       {"dng_colormatrix2", "dng_colormatrix1"}, T::unit, C::relative},
      {"single D50 trusted", raw_of("Nikon", "D700", kD65, 23, {}, 0), {}, {}, true, false, {"dng_colormatrix1"},
       T::unit, C::relative},
      {"placeholder of unknown camera", raw_of("Nobody", "X", kIdentityM, 21, {}, 0), {}, {}, true, true, {},
       T::model, C::absolute},
      {"placeholder replaced by table", raw_of("Nikon", "D700", kIdentityM, 21, {}, 0), {}, {}, true, false,
       {"adobe_model_matrix"}, T::model, C::absolute},
      {"profile name says dravimol", raw_of("Nikon", "D700", kStdA, 17, kD65, 21), "My DraviMol unit", {}, true,
       false, {"dng_colormatrix2", "dng_colormatrix1"}, T::unit, C::relative},
      {"profile name ignored without a walk", raw_of("Nikon", "D700", kStdA, 17, kD65, 21), "dravimol", {}, false,
       false, {"adobe_model_matrix"}, T::model, C::absolute},
      {"dravimol make without xmp", raw_of("DRAVIMOL Labs", "D700", kStdA, 17, kD65, 21), {}, {}, true, false,
       {"dng_colormatrix2", "dng_colormatrix1"}, T::unit, C::relative},
      {"lower-case make is no dravimol", raw_of("dravimol", "Q", kStdA, 17, kD65, 21), {}, {}, true, false,
       {"dng_colormatrix2", "dng_colormatrix1"}, T::model, C::absolute},
      {"dravimol tier unit5", raw_of("DRAVIMOL", "Q", kStdA, 17, kD65, 21), {}, xmp_with("units", "absolute"), true,
       false, {"dng_colormatrix2", "dng_colormatrix1"}, T::unit, C::absolute},
      {"dravimol model tier, distinct", raw_of("DRAVIMOL", "Q", kStdA, 17, kD65, 21), {},
       xmp_with("model", "absolute"), true, false, {"dng_colormatrix2", "dng_colormatrix1"}, T::model, C::absolute},
      {"dravimol model tier, D50 trusted", raw_of("DRAVIMOL", "Q", kD65, 23, {}, 0), {},
       xmp_with("model", "absolute"), true, false, {"dng_colormatrix1"}, T::model, C::absolute},
      {"dravimol model tier placeholder", raw_of("DRAVIMOL", "Q", kIdentityM, 23, {}, 0), {},
       xmp_with("model", ""), true, true, {}, T::model, C::absolute},
      {"singular only matrix", raw_of("Nobody", "X", kSingular, 21, {}, 0), {}, {}, true, false, {"no_colormatrix"},
       T::assumed, C::absolute},
  };
  for (const TrustCase& c : cases) {
    SCOPED_TRACE(c.name);
    TiffCharacterization tags;
    tags.profile_name = c.profile_name;
    // Left unset when the row has none, so that absent xmp is not confused with empty xmp.
    if (!c.xmp.empty()) tags.xmp = c.xmp;
    const auto profile = camera_raw_profile(c.raw, c.walked ? &tags : nullptr);
    if (c.no_profile) {
      EXPECT_FALSE(profile);
      continue;
    }
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->target, "qxd_rgb");
    std::vector<std::string> sources;
    for (const auto& e : profile->patches) {
      sources.push_back(e.source);
      EXPECT_EQ(e.tier, c.tier);
      EXPECT_EQ(e.idt_class, c.idt_class);
    }
    EXPECT_EQ(sources, c.sources);
    // The file's matrices are recorded whenever it has them, even if the entries came from the
    // model table or the matrix is singular.
    EXPECT_EQ(profile->dng1.has_value(), c.raw.color_matrix1.has_value());
    EXPECT_EQ(profile->dng2.has_value(), c.raw.color_matrix2.has_value());
  }
}

TEST(Idt, CalibrationIsFoldedAndFourColoursGetNoProfile) {
  CameraRawColour raw = raw_of("Nobody", "X", kStdA, 21, {}, 0);
  // Diagonal but uneven, so the order of multiplication shows: cal × matrix scales the rows by
  // 1.1, 1 and 0.9, whereas the reverse would scale the columns.
  const Mat3 cal = {1.1f, 0, 0, 0, 1, 0, 0, 0, 0.9f};
  raw.camera_calibration1 = cal;
  const auto profile = camera_raw_profile(raw, nullptr);
  ASSERT_TRUE(profile);
  ASSERT_EQ(profile->patches.size(), 1u);
  EXPECT_EQ(profile->patches[0].source, "dng_cameracalibration1×colormatrix1");
  // The expected entry is built from the finished product, so this holds only if the calibration
  // is applied exactly once.
  EXPECT_EQ(profile->patches[0], *profile_entry_from_camera_matrix(mat3_mul(cal, kStdA), 21,
                                                                   "dng_cameracalibration1×colormatrix1"));
  // The stored DNG matrix is the file's own, without the calibration.
  EXPECT_EQ(profile->dng1->matrix, kStdA);
  // Nothing else changes from the case that just succeeded, so the fourth colour alone causes the
  // refusal.
  raw.colours = 4;
  EXPECT_FALSE(camera_raw_profile(raw, nullptr));
}

TEST(Idt, OneEntryPlaneSet) {
  // 2 × 1 pixels with three channels take six samples. The matrix comes from the caller and not
  // from a DNG file, which is why dng1 must stay empty below.
  const auto doc = rgb_planes_with_profile(2, 1, {1, 2, 3, 4, 5, 6}, "jpeg_assumed_srgb", kD65, 21,
                                           qxd::ProfileTier::assumed, 8);
  ASSERT_TRUE(doc.characterization);
  ASSERT_EQ(doc.characterization->patches.size(), 1u);
  const IdtEntry& e = doc.characterization->patches[0];
  EXPECT_EQ(e.source, "jpeg_assumed_srgb");
  EXPECT_EQ(e.matrix, kD65);
  EXPECT_EQ(e.tier, qxd::ProfileTier::assumed);
  EXPECT_FALSE(doc.characterization->dng1);
  ASSERT_EQ(doc.planes.size(), 1u);
  EXPECT_EQ(doc.planes[0].depth, 8);
}

}  // namespace
}  // namespace farnu
