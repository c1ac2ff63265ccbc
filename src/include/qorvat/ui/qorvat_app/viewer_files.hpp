#pragma once
// The files the image viewer writes beside its source: the view as a JPEG
// (key e and the export button) and the source converted into an image
// document with the view's edits (key v). With a wake callback they run on
// their own threads and report through it; without one they run inline. A
// viewer without a source file (an attachment) asks its host to save the
// attachment instead of exporting, and cannot convert.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "farnu/orientation.hpp"
#include "qorvat/ui/qorvat_app/image_viewer.hpp"

namespace qorvat::ui {

// Image format codes of sniff_image_file: farnu's ImageFormat, and 255 for a
// path that is not a readable regular file.
inline constexpr std::uint8_t kNotAReadableFile = 255;
std::uint8_t sniff_image_file(const std::filesystem::path& path);

// The view's edits in order: "crop" [x0, y0, w, h], "exposure" [ev] beyond
// 0.0001, "dr_curve" [0, 1.5, 0, -0.5] with HDR on.
std::vector<farnu::ViewOp> viewer_edits(const ImageViewer& viewer);

// Exports what the view shows as a JPEG beside the source, under the first
// free name "{stem}.jpg", "{stem} (1).jpg" … Reports on standard error (inline)
// or through `wake` (threaded, "farnu-export"); sets `save_requested` without
// a source file; nothing while an export or conversion runs.
void export_view_jpeg(ImageViewer& viewer);

// Converts the source into an image document: in place for a document, else
// beside it with the extension "qxd" (never over a file there). Threaded with
// `wake` ("farnu-convert", answering nothing here), else inline: the path
// written or the error. Nothing while an export or conversion runs.
using ConvertOutcome = std::optional<std::expected<std::filesystem::path, std::string>>;
ConvertOutcome convert_source_to_qxd(ImageViewer& viewer);

// What key v reports of an outcome: "farnu: wrote {}" or "farnu: convert to
// QXD failed: {}" on standard error, and the toast "Saved {name}" or "Convert
// failed: {}".
void report_conversion(ImageViewer& viewer, const ConvertOutcome& outcome);

// A conversion job's body: progress 0.1, the conversion, then its finished
// event to `wake`.
struct ConvertJob {
  std::filesystem::path source, destination;
  std::uint16_t orientation = 1;
  std::vector<farnu::ViewOp> edits;
  ViewerWake wake;
};
void run_convert_job(ConvertJob job);

// What a host that installs `wake` does with a finished event: the busy bar
// goes and the toast tells the outcome. Progress moves the bar.
void take_viewer_event(ImageViewer& viewer, const ViewerEvent& event);

}  // namespace qorvat::ui
