#pragma once
// A plane section ("plane.{a}.{b}.{c}") read back into a VisualPlane, and the
// spectral response fields of a characterization section.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qxd/section.hpp"
#include "qxd/visual/document.hpp"
#include "qxd/visual/field_values.hpp"

namespace qxd {

// The first fault decides the error. Planes come from peers: a channel count of 0,
// black or white levels for fewer channels, and a mosaic tile of fewer than two
// non-zero sides or not filled exactly are refused.
VisualRead<VisualPlane> parse_plane_section(std::string_view a, std::string_view b, std::string_view c,
                                            std::span<const QxdField> fields);

// Nothing without `response_values`; else one row of `response_count` values per
// channel.
VisualRead<std::optional<SpectralResponse>> parse_spectral_response(std::span<const QxdField> fields);

}  // namespace qxd
