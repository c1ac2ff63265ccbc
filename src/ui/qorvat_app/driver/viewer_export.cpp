/*
 * Turns a press on the image viewer's export button into a background export of the open picture.
 * The polling function consumes the press and calls the starter, which gathers document, target
 * path, exposure and tone choice into one job on the calling thread. A worker runs that job and
 * sends a single line of outcome text through app.export_channel. While that channel is set, a
 * further start is refused.
 */
#include "qorvat/ui/qorvat_app/driver/viewer_export.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "farnu/export_job.hpp"
#include "logging/log.hpp"
#include "qorvat/platform/download_dir.hpp"
#include "qorvat/storage/blob_files.hpp"
#include "qorvat/ui/qorvat_app/driver/workers.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
bool start_viewer_export(QorvatApp& app, ImageViewer& viewer) {
  if (!viewer.document || app.export_channel) return false;
  const std::optional<std::filesystem::path> folder =
      app.download_folder ? std::optional(app.download_folder()) : platform::download_dir();
  if (!folder) {
    // A missing folder is worded by the same outcome function as a finished job, so both failures
    // read alike.
    show_notice(app, farnu::export_outcome_text(farnu::ExportFinished{std::unexpected("no download folder")}));
    return false;
  }
  // The caption is the sender's file name: only its last part names the file.
  const std::string name = storage::export_file_name(viewer.caption).value_or("picture");
  farnu::ExportJob job;
  job.visual = viewer.document;
  job.path = farnu::export_path_for(*folder / name);
  job.exposure_ev = viewer.exposure;
  job.tone_curve = viewer.hdr;
  show_notice(app, "Exporting\u2026");
  start_worker(app.thread_starter, app.export_channel, "farnu-export",
               [job = std::move(job)](base::Sender<std::string> answer) mutable {
                 std::string line;
                 // The sink holds a reference to line, which lives in this lambda and so outlasts
                 // the run; progress other than the finish is ignored.
                 job.sink = [&line](const farnu::ExportProgress& p) {
                   if (const auto* end = std::get_if<farnu::ExportFinished>(&p)) {
                     line = farnu::export_outcome_text(*end);
                   }
                 };
                 farnu::run_export_job(std::move(job));
                 // Logging comes before the send, which moves line away.
                 logging::log_record(logging::Level::info, "VIEWER: {}", {logging::LogValue::of_text(line)});
                 (void)answer.send(std::move(line));
               });
  return true;
}

void poll_viewer_buttons(QorvatApp& app, ImageViewer& viewer) {
  // The size test guards the index. take_press uses up the press even when the start is then
  // refused.
  if (viewer.controls.size() > viewer_slot::kExport && viewer.controls[viewer_slot::kExport].take_press()) {
    (void)start_viewer_export(app, viewer);
  }
}

}  // namespace qorvat::ui
