#pragma once
// The viewer's JPEG export of a whole document: rendered at full resolution (RCD
// for a 2×2 mosaic), cut to the user's crop and written by encode_view_jpeg. It
// runs on its own thread, "farnu-export"; what it tells the viewer goes through
// the sink, called on that thread (the viewer hands it to the UI thread). The
// fractions rise; the finished message is always the last.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>

#include "base/file_system.hpp"
#include "farnu/render_rgb.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

// How far the export has got, 0 to 1.
struct ExportFraction {
  float done = 0.0f;
  friend bool operator==(const ExportFraction&, const ExportFraction&) = default;
};
// The end: the file written (which may carry a number, never replacing a file),
// or why nothing was.
struct ExportFinished {
  std::expected<std::filesystem::path, std::string> written;
  friend bool operator==(const ExportFinished&, const ExportFinished&) = default;
};
using ExportProgress = std::variant<ExportFraction, ExportFinished>;
using ExportSink = std::function<void(const ExportProgress&)>;

struct ExportJob {
  std::optional<CropSelection> crop;
  std::shared_ptr<const qxd::VisualDocument> visual;  // shared read-only with the viewer
  ExportSink sink;
  std::filesystem::path path;  // the source's path with the extension "jpg"
  float exposure_ev = 0.0f;
  bool tone_curve = false;
  base::FileSystem* fs = &base::posix_file_system();
};

// Renders, crops and writes; its only outputs are the file and the messages.
// Everything it holds (buffers, the sink, the document's handle) is released
// before it returns.
void run_export_job(ExportJob job);

// run_export_job on a new thread named "farnu-export".
std::thread start_export_job(ExportJob job);

// Where an export of `source` goes: its path with the extension "jpg" (the
// export takes the next numbered name when that one is taken).
std::filesystem::path export_path_for(const std::filesystem::path& source);

// An export without a document: the displayed rendered samples (width × height,
// three per pixel), cut to the crop and written, on the caller's thread.
ExportFinished export_rendered_view(const std::optional<CropSelection>& crop, std::span<const std::int32_t> samples,
                                    std::uint32_t width, std::uint32_t height, const std::filesystem::path& path,
                                    float exposure_ev, bool tone_curve,
                                    base::FileSystem& fs = base::posix_file_system());

// The line the viewer prints for the outcome: "farnu: wrote {path}" or "farnu:
// JPEG export failed: {reason}".
std::string export_outcome_text(const ExportFinished& finished);

}  // namespace farnu
