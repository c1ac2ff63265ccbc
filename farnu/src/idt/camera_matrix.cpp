/*
 * Turns a matrix from XYZ to camera into a profile entry from camera to the working RGB, by
 * inverting it and putting kXyzToQxdRgb in front. A matrix that cannot be inverted yields no
 * entry.
 */
#include "farnu/camera_matrix.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace farnu {

std::optional<qxd::ProfilePatch> profile_entry_from_camera_matrix(const Mat3& m, std::uint16_t illuminant,
                                                                  std::string_view source) {
  const float det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                    m[2] * (m[3] * m[7] - m[4] * m[6]);
  // Written as a negated >= so that a NaN determinant is refused too; a plain < would let it
  // through to the divisions.
  if (!(std::fabs(det) >= 1e-12f)) return std::nullopt;
  const Mat3 inv = {
      (m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
      (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
      (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det,
  };
  // The inverse acts first, taking camera values to XYZ, and kXyzToQxdRgb then takes XYZ to RGB.
  const Mat3 product = mat3_mul(kXyzToQxdRgb, inv);
  qxd::ProfilePatch entry;
  entry.source = std::string(source);
  std::copy(product.begin(), product.end(), entry.matrix.begin());
  entry.illuminant = illuminant;
  // These are starting values: camera_raw_profile overwrites tier and class when it trusts the
  // file's own matrices.
  entry.tier = qxd::ProfileTier::model;
  entry.idt_class = qxd::IdtClass::absolute;
  entry.transfer = qxd::TransferCurve::linear;
  return entry;
}

}  // namespace farnu
