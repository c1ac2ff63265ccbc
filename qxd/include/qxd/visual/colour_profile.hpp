#pragma once
// The colour profile of an image document (sections "colour_profile" and
// "characterization"): a target space, one 3 x 3 matrix entry per source with its
// class, tier, illuminant and transfer curve, and optional chart patches, a
// calibration target and two DNG colour matrices.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"
#include "qxd/spectral_image/field_readers.hpp"
#include "qxd/visual/document.hpp"

namespace qxd {

// Measured and reference chart values; their lengths are not compared.
struct CalibrationPatches {
  std::vector<float> camera;
  std::vector<float> reference;
  friend bool operator==(const CalibrationPatches&, const CalibrationPatches&) = default;
};

struct ColourProfile {
  std::string target;
  std::vector<ProfilePatch> entries;
  std::optional<CalibrationPatches> patches;
  std::optional<CalibrationTarget> calibration_target;
  std::optional<DngMatrix> dng1, dng2;
  friend bool operator==(const ColourProfile&, const ColourProfile&) = default;
};

// The word enumerations read exactly (no case folding, nothing trimmed).
ImageRead<IdtClass> idt_class_word(std::string_view word);
ImageRead<ProfileTier> profile_tier_word(std::string_view word);
ImageRead<TransferCurve> transfer_curve_word(std::string_view word);

// The profile held by a section's fields; the first fault decides the error.
ImageRead<ColourProfile> parse_colour_profile(std::span<const QxdField> fields);

// The document's "colour_profile" section decoded; nothing when it has none, and
// the section reader's message as a Parse error.
ImageRead<std::optional<ColourProfile>> read_colour_profile_section(base::ByteView bytes, const TocList& toc);

}  // namespace qxd
