#pragma once
// The title and information lines a rendered image shows: file, size and capture
// time; camera, size, channels, depth and layout; the capture values; the levels
// and orientation; the colour characterization. Read from the document's first
// plane, its capture record and characterization, and the file's tags when found.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "farnu/tiff_walk.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

struct ImageDescription {
  std::string title;                    // "farnu — {name} ({w}×{h}, {n} ch, {bits}-bit)"
  std::vector<std::string> info_lines;  // in the order the viewer shows them
};

// The Exif orientation of a view-transform "orientation" parameter: clamped to
// 0..65535 and truncated; 2 to 8 stand, anything else (or none) is 1.
std::uint16_t orientation_from_param(std::optional<float> param);

// How many tile sites of a mosaic pattern carry colour 0, 1 and 2 or above, each
// at least 1.
std::array<float, 3> cfa_counts(const std::vector<std::uint8_t>& pattern);

// Fails with "document has no planes", "empty black or white level list" or "bad
// mosaic tile shape {shape}" for documents no builder makes but a peer's file may.
std::expected<ImageDescription, std::string> describe_image_document(const qxd::VisualDocument& doc,
                                                                     const std::optional<TiffCharacterization>& tags,
                                                                     std::string_view name, std::uint64_t file_size,
                                                                     std::uint16_t orientation);

}  // namespace farnu
