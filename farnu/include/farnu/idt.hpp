#pragma once
// The colour profile of an imported image: which input-device transforms (IDTs)
// take its RGB into qxd_rgb. For camera raw files this is a choice between the
// file's own DNG matrices and the camera decoder's model table, honouring a
// dravimol per-unit calibration; decoded photographs get one entry.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "farnu/icc.hpp"
#include "farnu/plane_set.hpp"
#include "farnu/tiff_walk.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

// One input-device transform.
using IdtEntry = qxd::ProfilePatch;

// What camera raw import knows of a raw's colour: matrices XYZ to camera values.
struct CameraRawColour {
  std::optional<Mat3> color_matrix1, color_matrix2;
  std::optional<Mat3> camera_calibration1, camera_calibration2;
  std::uint16_t illuminant1 = 0, illuminant2 = 0;
  std::string make, model;
  unsigned colours = 3;  // the highest CFA colour index + 1
};

// 0 for the daylight codes (0, 1, 9, 10, 20-23), 1 for every other.
int daylight_rank(std::uint16_t illuminant);

// (illuminant, XYZ-to-camera matrix) pairs of a camera, by make and model with
// white space trimmed and ASCII case ignored: the built-in Sigma fp pair, else
// every matrix of LibRaw's camera table (its D65 matrices); empty when unknown.
std::vector<std::pair<std::uint16_t, Mat3>> lookup_model_matrices(std::string_view make, std::string_view model);

// Source "no_colormatrix", identity, illuminant 0, tier assumed, class absolute.
IdtEntry no_colormatrix_entry();

// The profile of a camera raw; none when the raw has not three colours or holds
// only a placeholder identity matrix that the model table cannot replace.
// `tags` is the metadata walk's record, or nothing when the walk failed.
std::optional<ColourProfile> camera_raw_profile(const CameraRawColour& raw, const TiffCharacterization* tags);

// Three planes (R, G, B one after another) as a plane set whose profile targets
// qxd_rgb with the one entry (source, matrix, illuminant, tier; class absolute).
qxd::VisualDocument rgb_planes_with_profile(std::uint64_t width, std::uint64_t height,
                                            std::vector<std::uint16_t> planes, std::string source, const Mat3& matrix,
                                            std::uint16_t illuminant, qxd::ProfileTier tier, std::uint8_t bit_depth);

}  // namespace farnu
