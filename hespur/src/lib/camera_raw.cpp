// Which reader a file goes to, by its first bytes.

#include "hespur/camera_raw.hpp"

#include <algorithm>

#include "qxd/visual/open.hpp"
#include "say.hpp"

namespace hespur {

namespace {

// Compares a file's first four bytes with this mark and sends it to the image document opener or
// to the TIFF reader. Either way a failure ends as an empty result.
constexpr std::uint8_t kQxdMagic[4] = {0x52, 0xC3, 0x85, 0x3C};

}  // namespace

VisualOpener document_file_opener() {
  return [](const std::filesystem::path& path) -> std::expected<qxd::VisualDocument, std::string> {
    auto doc = qxd::open_visual_file(path);
    if (!doc) return std::unexpected(doc.error().display());
    return std::move(*doc);
  };
}

// The empty braces give the default readers: libraw and the document library's opener.
std::optional<RawImage> read_camera_raw(const std::filesystem::path& path) { return read_camera_raw(path, {}); }

std::optional<RawImage> read_camera_raw(const std::filesystem::path& path, const RawReaders& readers) {
  auto source = open_raw_file(path);
  if (!source) return std::nullopt;
  const std::string name = path.string();
  std::uint8_t magic[4];
  // A file shorter than four bytes fails the read and so goes on to the TIFF reader.
  if (source->read_at(0, magic) && std::equal(magic, magic + 4, kQxdMagic)) {
    // Releases the source first, since the opener takes the path and not these bytes.
    source.reset();
    if (!readers.open_visual) {
      detail::say("hespur: {}: {}", name, "no image document reader");
      return std::nullopt;
    }
    auto doc = readers.open_visual(path);
    if (!doc) {
      detail::say("hespur: {}: {}", name, doc.error());
      return std::nullopt;
    }
    return raw_from_visual_document(*doc, name);
  }
  return read_tiff_raw(*source, name, readers.decoder != nullptr ? *readers.decoder : libraw_decoder());
}

}  // namespace hespur
