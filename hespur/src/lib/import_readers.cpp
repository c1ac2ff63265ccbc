/*
 * Fills a farnu::ImportReaders table with two readers that work on bytes already in memory. The
 * camera raw reader parses and decodes them through read_tiff_raw, then splits by layout: RGB
 * samples go back as a raster, while a mosaic goes through raw_mosaic_document and comes back as a
 * document. The headerless reader wraps whatever document the layout guess gives. Both report
 * failure as text in the expected's error.
 */
#include "hespur/import_readers.hpp"

#include <string>
#include <utility>

#include "base/format.hpp"
#include "farnu/bytes_file.hpp"
#include "farnu/headerless.hpp"
#include "farnu/tiff_walk.hpp"
#include "hespur/camera_raw.hpp"
#include "hespur/raw_import.hpp"
#include "hespur/raw_source.hpp"

namespace hespur {
namespace {

farnu::RgbRaster raster_of(RawImage raw) {
  farnu::RgbRaster out;
  out.width = raw.width;
  out.height = raw.height;
  out.samples = std::move(raw.samples);
  out.effective_bits = raw.effective_bits;
  out.orientation = raw.orientation;
  out.make = std::move(raw.make);
  out.model = std::move(raw.model);
  return out;
}

std::expected<farnu::CameraRawImport, std::string> camera_raw_from_bytes(const std::filesystem::path& path,
                                                                         base::ByteView bytes) {
  const MemorySource source(bytes);
  // The path serves only as a name in messages; pixels and tags come from `bytes`.
  std::optional<RawImage> raw = read_tiff_raw(source, path.string(), libraw_decoder());
  if (!raw) return std::unexpected(base::format("{}: unable to decode", path.string()));
  if (raw->rgb) return farnu::CameraRawImport(raster_of(std::move(*raw)));
  // Tags are optional here: without them a null pointer goes on and the document is built from the
  // RawImage alone.
  const auto tags = farnu::read_tiff_characterization(farnu::BytesFile(bytes));
  auto doc = raw_mosaic_document(std::move(*raw), tags ? &*tags : nullptr);
  if (!doc) return std::unexpected(std::move(doc.error()));
  farnu::ImportedImage image;
  image.document = std::move(*doc);
  return farnu::CameraRawImport(std::move(image));
}

std::expected<farnu::ImportedImage, std::string> headerless_from_bytes(const std::filesystem::path&,
                                                                       base::ByteView bytes) {
  auto doc = farnu::guess_headerless_layout(bytes);
  if (!doc) return std::unexpected(std::move(doc.error()));
  farnu::ImportedImage image;
  image.document = std::move(*doc);
  return image;
}

}  // namespace

farnu::ImportReaders import_readers() {
  farnu::ImportReaders readers;
  readers.camera_raw = camera_raw_from_bytes;
  readers.headerless = headerless_from_bytes;
  return readers;
}

}  // namespace hespur
