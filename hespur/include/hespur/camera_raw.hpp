#pragma once
// The camera raw reader: a path in, a RawImage out. Reads raw planes of image
// documents, TIFF and DNG raws whose full-resolution image lies uncompressed in one
// strip, and other TIFF-structured raws through the decoder. Failures yield nothing
// after at most one line on standard error; nothing is logged.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "hespur/raw_decoder.hpp"
#include "hespur/raw_image.hpp"
#include "hespur/raw_source.hpp"
#include "qxd/visual/document.hpp"

namespace hespur {

// Opens an image document file: the document, or the error text shown after the path.
using VisualOpener = std::function<std::expected<qxd::VisualDocument, std::string>(const std::filesystem::path&)>;

// The document library's opener of image document files, its error as its text.
VisualOpener document_file_opener();

struct RawReaders {
  const RawDecoder* decoder = &libraw_decoder();
  // Emptied: image documents are refused with "no image document reader".
  VisualOpener open_visual = document_file_opener();
};

std::optional<RawImage> read_camera_raw(const std::filesystem::path& path);
std::optional<RawImage> read_camera_raw(const std::filesystem::path& path, const RawReaders& readers);

// A TIFF-structured raw from its bytes (header included); `name` stands for it in lines.
std::optional<RawImage> read_tiff_raw(const RawSource& source, std::string_view name, const RawDecoder& decoder);

// The raw plane of an opened image document (the first `sensor` plane, else the first).
std::optional<RawImage> raw_from_visual_document(const qxd::VisualDocument& doc, std::string_view name);

struct RawIfd {
  RawImage meta;
  std::uint32_t strip_offset = 0;
  std::uint32_t sub_ifds = 0;        // SubIFDs value-or-offset
  std::uint32_t sub_ifd_count = 0;
  bool full_resolution = false;
};

// Applies `count` 12-byte entries of one image file directory to `meta`.
// `entries` must hold count × 12 bytes.
RawIfd read_raw_ifd(std::uint16_t count, base::ByteView entries, RawImage meta, bool big_endian);

// Nine signed 32-bit rationals at `offset`, as floats; nothing on a short read.
std::optional<Matrix3> read_rational_matrix(const RawSource& source, std::uint32_t offset, bool big_endian);

}  // namespace hespur
