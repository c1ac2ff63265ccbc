/*
 * Decodes one attachment for the viewer and sends back a picture or an error text. The blob is
 * loaded by hash; if its format is recognised, the bytes go through a temporary file into the
 * farnu import. When that import or its rendering declines, or the format is unknown, the direct
 * decoder works from the bytes in memory. Progress is reported along the way, and the result is
 * sent before the receiver is woken.
 */
#include "qorvat/attachments/viewer_job.hpp"

#include <unistd.h>

#include "base/format.hpp"
#include "farnu/import.hpp"
#include "farnu/imported_view.hpp"
#include "farnu/tiff_walk.hpp"
#include "farnu/sniff.hpp"
#include "hespur/import_readers.hpp"
#include "logging/log.hpp"
#include "qorvat/attachments/attach_kind.hpp"
#include "qorvat/attachments/display_image.hpp"
#include "qorvat/attachments/temp_files.hpp"

namespace qorvat::attachments {
namespace {

using Outcome = std::expected<farnu::RenderedImage, std::string>;

// Holds a reference, so it must not outlive the request. The stored number is relaxed because it
// orders no other data: a reader who sees a new value may not conclude that anything else is
// ready.
struct Progress {
  const ViewerRequest& request;
  void set(std::uint32_t value) const {
    if (request.progress) request.progress->store(value, std::memory_order_relaxed);
    if (request.on_progress) request.on_progress(value);
  }
};

// The text after the last "." of the name, ASCII lower-cased; else the extension
// the bytes call for.
std::string view_extension(std::string_view name, base::ByteView bytes) {
  // "IMG.JPG" gives "jpg". A name with no dot, or with nothing after its last dot as in "photo.",
  // falls through to the label taken from the bytes.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot + 1 < name.size()) {
    std::string ext(name.substr(dot + 1));
    for (char& c : ext) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // A name is a friend's: keep the temporary file's name a plain leaf.
    if (ext.find('/') == std::string::npos && ext.find('\0') == std::string::npos) return ext;
  }
  return std::string(media_kind_label(bytes));
}

// Of the documents only a PDF passes, and that is judged by the bytes, not by the kind alone.
bool directly_decodable(types::AttachKind kind, base::ByteView bytes) {
  if (kind == types::AttachKind::Image || kind == types::AttachKind::RawImage) return true;
  return kind == types::AttachKind::Document && is_pdf(bytes);
}

// The image pipeline's path; nothing when it declined (and the direct decode is
// to be tried), else the outcome.
std::optional<Outcome> through_pipeline(const ViewerRequest& r, const Progress& progress, base::ByteView bytes) {
  // A missing folder, like a failed write below, ends the job with an error. It is not a decline,
  // so the direct decoder is not tried.
  if (!r.runtime_dir) {
    logging::log_record(logging::Level::info, "attach: view temp write failed: {}",
                        {logging::LogValue::of_text("no runtime folder")});
    return Outcome(std::unexpected(std::string("no runtime dir for the decode")));
  }
  const auto path = write_private_temp(*r.runtime_dir, attach_view_name(r.hash, view_extension(r.name, bytes)), bytes);
  if (!path) {
    logging::log_record(logging::Level::info, "attach: view temp write failed: {}", {logging::LogValue::of_text(path.error())});
    return Outcome(std::unexpected(std::string("no runtime dir for the decode")));
  }
  progress.set(viewer_progress::kImporting);
  // The steps sit in a lambda so that its early returns all lead to the one unlink after it; a
  // plain return from the function here would leave the temporary file behind.
  Outcome outcome = [&]() -> Outcome {
    auto imported = farnu::import_image_document(*path, hespur::import_readers());
    if (!imported) return std::unexpected(std::move(imported.error()));
    progress.set(viewer_progress::kImported);
    std::optional<farnu::TiffCharacterization> tags;
    // The tags are optional: if the walk fails, rendering goes on without them.
    if (auto walked = farnu::read_tiff_characterization(*path)) tags = std::move(*walked);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(*path, ec);
    // The import's view (the orientation among it) goes into the shown graph.
    return farnu::render_image_document(farnu::document_with_view(std::move(*imported)), std::move(tags),
                                        path->filename().string(), ec ? 0 : size, true);
  }();
  ::unlink(path->c_str());
  // Only success is passed on. The error is logged and becomes an empty result, which tells the
  // caller to decode directly.
  if (outcome) return outcome;
  logging::log_record(logging::Level::info, "attach: farnu declined {}: {} — trying the general decoder",
                      {logging::LogValue::of_text(r.name.empty() ? std::string("the bytes") : r.name),
                       logging::LogValue::of_text(outcome.error())});
  return std::nullopt;
}

Outcome decode_directly(const ViewerRequest& r, const Progress& progress, base::ByteView bytes) {
  progress.set(viewer_progress::kDecodingDirect);
  std::optional<DisplayImage> image;
  // The image stays empty both when the kind is not accepted and when the decoder yields nothing,
  // so the two cases share one error text.
  if (directly_decodable(r.kind, bytes)) image = decode_for_display(bytes, r.name, r.kind, std::nullopt, kViewerSide);
  if (!image) return std::unexpected(std::string("no decoder opened these bytes"));
  progress.set(viewer_progress::kDecodedDirect);
  return farnu::render_decoded_picture(image->rgb, image->width, image->height, r.name, bytes.size());
}

}  // namespace

// Taken by value, so the request that Progress refers to lives until the job ends.
void viewer_decode_job(ViewerRequest request) {
  const Progress progress{request};
  // This error stands unless the load below gives bytes.
  Outcome outcome = std::unexpected(std::string("the blob would not open"));
  if (std::optional<base::Bytes> bytes = request.blobs.load(request.hash)) {
    std::optional<Outcome> piped;
    if (farnu::sniff_image_format(*bytes) != farnu::ImageFormat::Unknown) piped = through_pipeline(request, progress, *bytes);
    outcome = piped ? std::move(*piped) : decode_directly(request, progress, *bytes);
  }
  // Set after a failure too, and before the result is sent: kDone means the work has ended, not
  // that a result has arrived.
  progress.set(viewer_progress::kDone);
  if (outcome) {
    logging::log_record(logging::Level::info, "attach: original decoded for the viewer — {}×{}",
                        {logging::LogValue::of_unsigned(outcome->display_width),
                         logging::LogValue::of_unsigned(outcome->display_height)});
  } else {
    logging::log_record(logging::Level::info, "attach: viewer decode failed: {}", {logging::LogValue::of_text(outcome.error())});
  }
  // The outcome is moved away here, so the logging above has to come first. The hash travels with
  // it to say which blob the result belongs to.
  const bool sent = request.results.send(ViewerResult{request.hash, std::move(outcome)}).has_value();
  if (sent && request.wake) request.wake();
}

}  // namespace qorvat::attachments
