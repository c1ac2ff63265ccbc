#pragma once
// A DNG-style camera matrix (XYZ to camera values) as a colour-profile entry that
// takes camera values to the working space qxd_rgb.

#include <cstdint>
#include <optional>
#include <string_view>

#include "farnu/icc.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

// XYZ to the working space qxd_rgb; each row sums to 1.
inline constexpr Mat3 kXyzToQxdRgb = {1.3730104f,  -0.14484765f, -0.22816278f, -0.54225385f, 1.5112519f,
                                      0.031001983f, 0.0343865f,  -0.09583457f, 1.0614481f};

// The entry kXyzToQxdRgb · M⁻¹ (32-bit float arithmetic) with `source`, `illuminant`,
// tier model, class absolute and a linear transfer; none when |det M| < 1e-12.
std::optional<qxd::ProfilePatch> profile_entry_from_camera_matrix(const Mat3& m, std::uint16_t illuminant,
                                                                  std::string_view source);

}  // namespace farnu
