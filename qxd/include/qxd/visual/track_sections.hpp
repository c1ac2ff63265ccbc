#pragma once
// The capture, foreign, track and span sections of a visual document read back.
// Only a track can be refused (an unknown kind or role); the other readers take a
// value of the wrong kind as absent.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "qxd/section.hpp"
#include "qxd/visual/document.hpp"
#include "qxd/visual/field_values.hpp"

namespace qxd {

// Metadata carried over from a source file.
struct VisualForeign {
  std::string profile_name, calibration_signature;
  std::optional<base::Bytes> xmp, icc;  // the bytes of a wrapped value, empty included
  friend bool operator==(const VisualForeign&, const VisualForeign&) = default;
};

VisualCapture parse_capture_section(std::span<const QxdField> fields);
VisualForeign parse_foreign_section(std::span<const QxdField> fields);
// "unknown track kind '{}'", then "unknown track role '{}'".
VisualRead<VisualTrack> parse_track_section(std::string_view name, std::span<const QxdField> fields);
TrackSpan parse_span_section(std::string_view track, std::string_view name, std::span<const QxdField> fields);

}  // namespace qxd
