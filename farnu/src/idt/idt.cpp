/*
 * Builds the colour profile of a raw image from the matrices in its file or from a table of camera
 * models. The file's matrices are first combined with their calibration, then a chain of checks
 * decides whether they are trusted; only if not is the model table asked. The chosen matrices
 * become entries through profile_entry_from_camera_matrix, sorted so that daylight ones come
 * first. A second entry point wraps ready RGB planes with a single given matrix.
 */
#include "farnu/idt.hpp"

#include <algorithm>
#include <cmath>

#include "farnu/camera_matrix.hpp"
#include "farnu/xmp.hpp"

namespace farnu {

namespace {

constexpr Mat3 kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

bool near_identity(const Mat3& m) {
  for (std::size_t i = 0; i < 9; ++i) {
    // The negated comparison makes a NaN element count as not near the identity.
    if (!(std::fabs(m[i] - kIdentity[i]) <= 1e-6f)) return false;
  }
  return true;
}

struct Candidate {
  Mat3 matrix;
  std::uint16_t illuminant;
  std::string source;
};

}  // namespace

// Sort key over EXIF light source codes: the listed ones, such as 21 for D65 and 23 for D50, and
// the unknown code 0 go ahead of the rest, such as 17 for standard light A.
int daylight_rank(std::uint16_t illuminant) {
  switch (illuminant) {
    case 0: case 1: case 9: case 10: case 20: case 21: case 22: case 23:
      return 0;
    default:
      return 1;
  }
}

IdtEntry no_colormatrix_entry() {
  IdtEntry e;
  e.source = "no_colormatrix";
  std::copy(kIdentity.begin(), kIdentity.end(), e.matrix.begin());
  e.illuminant = 0;
  e.tier = qxd::ProfileTier::assumed;
  e.idt_class = qxd::IdtClass::absolute;
  return e;
}

std::optional<ColourProfile> camera_raw_profile(const CameraRawColour& raw, const TiffCharacterization* tags) {
  std::optional<Mat3> t1, t2;
  // Colour matrix first, calibration second: XYZ goes to the reference camera, then to this unit.
  // Without a calibration the colour matrix stands alone.
  if (raw.color_matrix1) t1 = raw.camera_calibration1 ? mat3_mul(*raw.camera_calibration1, *raw.color_matrix1) : *raw.color_matrix1;
  if (raw.color_matrix2) t2 = raw.camera_calibration2 ? mat3_mul(*raw.camera_calibration2, *raw.color_matrix2) : *raw.color_matrix2;
  // A lone identity matrix carries no colour information, so it is treated as a filler and not as
  // a measurement.
  const bool placeholder = t1 && near_identity(*t1) && !t2;

  bool profile_says = false;
  std::optional<std::string> idt_class, idt_tier;
  if (tags) {
    if (tags->profile_name) profile_says = mentions_dravimol(*tags->profile_name);
    if (tags->xmp) {
      if (auto text = xmp_text(*tags->xmp)) {
        idt_class = xmp_attribute(*text, "IdtClass");
        idt_tier = xmp_attribute(*text, "IdtTier");
      }
    }
  }
  const bool make_says = raw.make.starts_with("DRAVIMOL");

  bool trust = false;
  if (profile_says) {
    trust = true;
  } else if (make_says && (!idt_tier || idt_tier->size() != 5 || *idt_tier != "model")) {
    trust = true;
  } else if (make_says && placeholder) {
    trust = false;
  } else if (t1 && !placeholder) {
    // Two matrices must be exactly equal to be trusted; a single one must be stated for illuminant
    // 23, D50.
    trust = t2 ? *t1 == *t2 : raw.illuminant1 == 23;
  }

  std::vector<std::pair<std::uint16_t, Mat3>> model;
  if (!trust) model = lookup_model_matrices(raw.make, raw.model);
  // A filler matrix is no use as a fallback, so without a model matrix there is no profile at all,
  // even when the file is trusted.
  if (raw.colours != 3 || (placeholder && model.empty())) return std::nullopt;

  std::vector<Candidate> candidates;
  // Model matrices replace the file's own entirely; the two kinds are never mixed in one profile.
  if (!model.empty()) {
    for (const auto& [illuminant, m] : model) candidates.push_back({m, illuminant, "adobe_model_matrix"});
  } else {
    if (t1) {
      candidates.push_back({*t1, raw.illuminant1,
                            raw.camera_calibration1 ? "dng_cameracalibration1×colormatrix1" : "dng_colormatrix1"});
    }
    if (t2) {
      candidates.push_back({*t2, raw.illuminant2,
                            raw.camera_calibration2 ? "dng_cameracalibration2×colormatrix2" : "dng_colormatrix2"});
    }
  }

  ColourProfile profile;
  profile.target = "qxd_rgb";
  for (const Candidate& c : candidates) {
    auto entry = profile_entry_from_camera_matrix(c.matrix, c.illuminant, c.source);
    if (!entry) continue;
    if (trust) {
      // An absent attribute compares unequal, so a trusted file that says nothing gets tier unit
      // and class relative.
      entry->tier = idt_tier == "model" ? qxd::ProfileTier::model : qxd::ProfileTier::unit;
      entry->idt_class = idt_class == "absolute" ? qxd::IdtClass::absolute : qxd::IdtClass::relative;
    }
    profile.patches.push_back(std::move(*entry));
  }
  // With illuminants 17 and 21 in file order, 21 moves to the front. Stability keeps the first
  // matrix ahead when both rank the same.
  std::stable_sort(profile.patches.begin(), profile.patches.end(), [](const IdtEntry& a, const IdtEntry& b) {
    return daylight_rank(a.illuminant) < daylight_rank(b.illuminant);
  });
  // Reached when there was no candidate or each one was singular, so a returned profile has at
  // least one patch.
  if (profile.patches.empty()) profile.patches.push_back(no_colormatrix_entry());

  auto dng = [](const Mat3& m, std::uint16_t illuminant) {
    qxd::DngMatrix d;
    std::copy(m.begin(), m.end(), d.matrix.begin());
    d.illuminant = illuminant;
    return d;
  };
  // These keep the file's matrices as stored, without calibration, whichever source supplied the
  // patches.
  if (raw.color_matrix1) profile.dng1 = dng(*raw.color_matrix1, raw.illuminant1);
  if (raw.color_matrix2) profile.dng2 = dng(*raw.color_matrix2, raw.illuminant2);
  return profile;
}

// The matrix is stored as given, with no inversion, so it must already lead from the planes'
// values to the target RGB.
qxd::VisualDocument rgb_planes_with_profile(std::uint64_t width, std::uint64_t height,
                                            std::vector<std::uint16_t> planes, std::string source, const Mat3& matrix,
                                            std::uint16_t illuminant, qxd::ProfileTier tier, std::uint8_t bit_depth) {
  IdtEntry entry;
  entry.source = std::move(source);
  std::copy(matrix.begin(), matrix.end(), entry.matrix.begin());
  entry.illuminant = illuminant;
  entry.tier = tier;
  entry.idt_class = qxd::IdtClass::absolute;
  ColourProfile profile;
  profile.target = "qxd_rgb";
  profile.patches.push_back(std::move(entry));
  return build_rgb_plane_set(width, height, std::move(planes), std::move(profile), bit_depth);
}

}  // namespace farnu
