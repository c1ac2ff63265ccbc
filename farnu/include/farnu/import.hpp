#pragma once
// Any supported image file into an image document: the file is read whole, sniffed
// and handed to its decoder. A decoder's failure is never the answer: the bytes are
// then tried as a headerless sensor dump, whose description quotes the complaint,
// and only an unreadable file or a failed guess is an error ("{path}: {text}").
// Camera raws and headerless dumps are read by modules above this library; they plug
// in through ImportReaders, and each reader left empty refuses. Image documents are
// re-imported here unless another reader is plugged in.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "base/bytes.hpp"
#include "base/file_system.hpp"
#include "farnu/imported_image.hpp"
#include "farnu/photo_sources.hpp"
#include "farnu/visual_reimport.hpp"

namespace farnu {

// What a camera raw reader makes of a file: a mosaic already imported, or the
// interleaved RGB of a TIFF photograph for the TIFF source.
using CameraRawImport = std::variant<ImportedImage, RgbRaster>;

using CameraRawReader =
    std::function<std::expected<CameraRawImport, std::string>(const std::filesystem::path&, base::ByteView)>;
using HeaderlessGuesser =
    std::function<std::expected<ImportedImage, std::string>(const std::filesystem::path&, base::ByteView)>;
using VisualReimporter = std::function<std::expected<ImportedImage, std::string>(base::ByteView)>;

struct ImportReaders {
  // A file sniffed as TIFF, CR3, RAF or CRW (its path and bytes): the decode error
  // on failure. Empty: "{path}: unable to decode". A TIFF it fails on is still read
  // as a photograph by libtiff when it is one.
  CameraRawReader camera_raw;
  // A file of at least 21 bytes as a headerless dump: a document whose capture
  // model text describes the layout, or the guess's message. Empty: refused.
  HeaderlessGuesser headerless;
  // The bytes of an image document, re-imported; the decode error on failure.
  // Set to empty: "no image document reader".
  VisualReimporter visual_document = reimport_visual_document;
  base::FileSystem* files = &base::posix_file_system();
};

// The message of the headerless guess when no guesser is plugged in.
inline constexpr std::string_view kNoHeaderlessGuesser = "no headerless layout guesser";

// Blocks for the whole decode (rows run on the data-parallel pool): a job worker's
// work, never the UI thread's.
std::expected<ImportedImage, std::string> import_image_document(const std::filesystem::path& path,
                                                                const ImportReaders& readers = {});
// The same for bytes already read; `path` names them in texts and goes to the raw reader.
std::expected<ImportedImage, std::string> import_image_bytes(const std::filesystem::path& path, base::ByteView bytes,
                                                             const ImportReaders& readers = {});

}  // namespace farnu
