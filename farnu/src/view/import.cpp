/*
 * Loads an image file and turns it into a document, choosing the decoder by the bytes' content and
 * not by the file's extension. import_image_document reads the whole file and hands it to
 * import_image_bytes, which sniffs the format and runs the decoder for it. If that fails or the
 * format is unknown, a headerless reader may guess a layout. Camera raw, document and headerless
 * reading come in through ImportReaders, so a missing reader is an ordinary error. Failures travel
 * as text, and the path is added near the top.
 */
#include "farnu/import.hpp"

#include "base/format.hpp"
#include "farnu/bytes_file.hpp"
#include "farnu/limits.hpp"
#include "farnu/sniff.hpp"

namespace farnu {

namespace {

// Fewer bytes than this are not guessed at.
constexpr std::size_t kHeaderlessMinBytes = 21;

std::expected<base::Bytes, std::string> read_image_file(base::FileSystem& fs, const std::filesystem::path& path) {
  // A bare file name has an empty parent, so the current folder is opened in its place.
  const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  auto folder = fs.open_folder(parent);
  if (!folder) return std::unexpected(folder.error().message());
  auto file = fs.open_read(folder->get(), path.filename().string(), base::Access::any);
  if (!file) return std::unexpected(file.error().message());
  auto length = fs.length(file->get());
  if (!length) return std::unexpected(length.error().message());
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (*length > kMaxDecodedSampleBytes) {
    return std::unexpected(base::format("{} bytes exceed the limit of {} MiB for an image file", *length,
                                        kMaxDecodedSampleBytes >> 20));
  }
  // One byte more than the length tells a file that grew since.
  base::Bytes bytes(static_cast<std::size_t>(*length) + 1);
  auto got = fs.read(file->get(), bytes);
  if (!got) return std::unexpected(got.error().message());
  // For a length of 100 the buffer holds 101 bytes: reading 101 means growth and is refused, while
  // a shorter read is accepted and the buffer cut to what came.
  if (*got > *length) return std::unexpected(std::string("the file grew while it was read"));
  bytes.resize(*got);
  return bytes;
}

std::string_view format_text_name(ImageFormat f) {
  switch (f) {
    case ImageFormat::Qxd: return "qxd";
    case ImageFormat::Jpeg: return "jpeg";
    case ImageFormat::JpegXl: return "jxl";
    case ImageFormat::Webp: return "webp";
    case ImageFormat::Tiff: return "tiff";
    case ImageFormat::Cr3: return "cr3";
    case ImageFormat::Raf: return "raf";
    case ImageFormat::Crw: return "crw";
    case ImageFormat::Unknown: break;
  }
  return "";
}

ImportedImage image_of_photo(DecodedPhoto photo) {
  ImportedImage out;
  out.document = std::move(photo.document);
  // Without a known orientation the view transform stays unset, and the document is later shown
  // without an added step.
  if (photo.orientation) out.view_transform = orientation_view_transform(*photo.orientation);
  out.baseline_exposure = photo.baseline_exposure;
  return out;
}

std::expected<ImportedImage, std::string> import_photo(std::expected<DecodedPhoto, std::string> decoded) {
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  return image_of_photo(std::move(*decoded));
}

// The TIFF source over the file's own bytes: its tags come from the same buffer.
std::expected<ImportedImage, std::string> import_tiff_photo(RgbRaster raster, base::ByteView bytes) {
  // The view must stay valid through this call; the tags are passed as a pointer, null when none
  // could be read.
  const auto tags = read_tiff_characterization(BytesFile(bytes));
  return import_photo(decode_tiff_photo(std::move(raster), tags ? &*tags : nullptr));
}

std::expected<ImportedImage, std::string> import_camera_raw(const std::filesystem::path& path, base::ByteView bytes,
                                                           ImageFormat format, const ImportReaders& readers) {
  // A missing reader yields an error in the same form as a failed one, so the TIFF fallback below
  // is tried in both cases.
  std::expected<CameraRawImport, std::string> raw =
      readers.camera_raw ? readers.camera_raw(path, bytes)
                         : std::unexpected(base::format("{}: unable to decode", path.string()));
  if (raw) {
    // The reader may return a finished image or bare RGB pixels; the pixels still need the file's
    // tags to become a document.
    if (auto* image = std::get_if<ImportedImage>(&*raw)) return std::move(*image);
    return import_tiff_photo(std::move(std::get<RgbRaster>(*raw)), bytes);
  }
  // Second chance for TIFF alone. If this reader fails too, its error is dropped and the camera
  // raw reader's is returned.
  if (format == ImageFormat::Tiff) {
    if (auto raster = read_tiff_rgb(bytes)) return import_tiff_photo(std::move(*raster), bytes);
  }
  return std::unexpected(std::move(raw.error()));
}

std::expected<ImportedImage, std::string> decode_by_format(const std::filesystem::path& path, base::ByteView bytes,
                                                          ImageFormat format, const ImportReaders& readers) {
  switch (format) {
    case ImageFormat::Qxd:
      if (!readers.visual_document) return std::unexpected(std::string("no image document reader"));
      return readers.visual_document(bytes);
    case ImageFormat::Jpeg: return import_photo(decode_jpeg_photo(bytes));
    case ImageFormat::JpegXl: return import_photo(decode_jxl_photo(bytes));
    case ImageFormat::Webp: return import_photo(decode_webp_photo(bytes));
    case ImageFormat::Tiff:
    case ImageFormat::Cr3:
    case ImageFormat::Raf:
    case ImageFormat::Crw: return import_camera_raw(path, bytes, format, readers);
    case ImageFormat::Unknown: break;
  }
  // The empty text is never shown: import_image_bytes quotes a decoder error just for known
  // formats.
  return std::unexpected(std::string());
}

}  // namespace

std::expected<ImportedImage, std::string> import_image_bytes(const std::filesystem::path& path, base::ByteView bytes,
                                                             const ImportReaders& readers) {
  const ImageFormat format = sniff_image_format(bytes);
  auto decoded = decode_by_format(path, bytes, format, readers);
  // A proper decode ends here; everything below is the guess, which also runs for a known format
  // whose decoder failed.
  if (decoded) return decoded;

  std::expected<ImportedImage, std::string> guess =
      bytes.size() < kHeaderlessMinBytes
          ? std::unexpected(base::format("{} bytes: too few to guess a layout", bytes.size()))
      : readers.headerless ? readers.headerless(path, bytes)
                           : std::unexpected(std::string(kNoHeaderlessGuesser));
  // When the guess fails as well, its error is the one reported, with the path in front.
  if (!guess) return std::unexpected(base::format("{}: {}", path.string(), guess.error()));
  // A guessed picture of a known format carries the reason in its model text: a model "M" from a
  // broken JPEG becomes "M (jpeg: ...)" with the decoder's error. The capture record is created if
  // the guess left none.
  if (format != ImageFormat::Unknown) {
    qxd::VisualCapture& capture = guess->document.capture ? *guess->document.capture
                                                          : guess->document.capture.emplace();
    capture.model = base::format("{} ({}: {})", capture.model, format_text_name(format), decoded.error());
  }
  return guess;
}

std::expected<ImportedImage, std::string> import_image_document(const std::filesystem::path& path,
                                                                const ImportReaders& readers) {
  // readers.files must be set: unlike the reader callbacks, it is used without a test.
  auto bytes = read_image_file(*readers.files, path);
  // Read errors get the path here, because import_image_bytes, which adds it to its own, is not
  // reached.
  if (!bytes) return std::unexpected(base::format("{}: {}", path.string(), bytes.error()));
  return import_image_bytes(path, *bytes, readers);
}

}  // namespace farnu
