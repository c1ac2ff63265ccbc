#pragma once
// The camera-raw branch of image import: a raw read by `read_camera_raw` becomes a
// mosaic image document that keeps the sensor samples undemosaiced, with their
// colour-filter tile, levels, crop and orientation, the camera's colour profile
// and the capture record of the file's tags. An RGB raw (an uncompressed TIFF
// photograph) is handed back as it was read, for the RGB source of import. Runs on
// the caller's thread (the import worker).

#include <expected>
#include <filesystem>
#include <string>
#include <variant>

#include "farnu/tiff_walk.hpp"
#include "hespur/camera_raw.hpp"
#include "qxd/visual/document.hpp"

namespace hespur {

// A mosaic document, or the RGB raw for the RGB source.
using RawImport = std::variant<qxd::VisualDocument, RawImage>;

// Reads `path` and, for a mosaic, its TIFF tags. Errors: "{path}: unable to decode"
// when the reader yields nothing, else those of `raw_mosaic_document`.
std::expected<RawImport, std::string> import_camera_raw(const std::filesystem::path& path);
std::expected<RawImport, std::string> import_camera_raw(const std::filesystem::path& path, const RawReaders& readers);

// The mosaic document of `raw` (`rgb` clear; its samples are consumed); `tags` is the metadata walk's record,
// or null when the walk failed. Errors: "CFA tile {rows}×{cols} doesn't match
// pattern length {n}" and "mosaic pixel count {n} != {width}×{height}". Samples above
// the depth's largest value are stored as that value.
std::expected<qxd::VisualDocument, std::string> raw_mosaic_document(RawImage raw, const farnu::TiffCharacterization* tags);

}  // namespace hespur
