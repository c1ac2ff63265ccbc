/*
 * Saves what the viewer shows, either as a JPEG of the current view or as a QXD document, and
 * feeds the outcome back into the viewer's state. With a wake handle the work runs on a detached
 * thread that posts events, and take_viewer_event applies them to the viewer. Without one the work
 * runs in the caller and its result is handled directly. busy_text acts as the gate: while it is
 * set neither job can be started, and a finish event or a refused start clears it.
 */
#include "qorvat/ui/qorvat_app/viewer_files.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <utility>

#include "base/format.hpp"
#include "base/thread.hpp"
#include "farnu/convert_document.hpp"
#include "farnu/export_job.hpp"
#include "farnu/sniff.hpp"

namespace qorvat::ui {
namespace {

void say(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

// Takes the path by value, so the caller's stays as it was: "a/shot.raw" with "jpg" gives
// "a/shot.jpg".
std::filesystem::path with_extension(std::filesystem::path path, std::string_view extension) {
  return path.replace_extension(extension);
}

std::optional<farnu::CropSelection> crop_selection(const ImageViewer& v) {
  if (!v.crop) return std::nullopt;
  const ViewerCrop& c = *v.crop;
  return farnu::CropSelection{c.x0, c.y0, c.x1, c.y1, std::max<std::uint64_t>(v.image_width, 1),
                              std::max<std::uint64_t>(v.image_height, 1)};
}

// Starts `body` as the detached thread `name`; false when it cannot start.
bool start_named(const ImageViewer& v, std::string name, std::function<void()> body) {
  // A host's own starter takes precedence, and its answer is passed on unchanged.
  if (v.start_thread) return v.start_thread(std::move(name), std::move(body));
  try {
    base::spawn_named(std::move(name), std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// A job that could not start: the busy bar goes and the user is told.
void refused(ImageViewer& v, std::string_view what) {
  // A job that never ran posts no finish event, so the busy state must be undone here. Left set,
  // it would turn away later exports and conversions.
  v.busy_text.reset();
  v.busy_progress = 0;
  const std::string why = base::format("{}: no thread could be started", what);
  say(base::format("farnu: {}\n", why));
  show_viewer_toast(v, why);
}

}  // namespace

std::uint8_t sniff_image_file(const std::filesystem::path& path) {
  std::error_code e;
  if (!std::filesystem::is_regular_file(path, e) || e) return kNotAReadableFile;
  std::ifstream in(path, std::ios::binary);
  if (!in) return kNotAReadableFile;
  std::array<std::uint8_t, 16> head{};
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  // A file shorter than 16 bytes sets eof and fail but not bad, so a 5-byte file is still sniffed,
  // on the 5 bytes that gcount reports.
  if (in.bad()) return kNotAReadableFile;
  const auto got = static_cast<std::size_t>(in.gcount());
  return static_cast<std::uint8_t>(farnu::sniff_image_format(base::ByteView(head.data(), got)));
}

std::vector<farnu::ViewOp> viewer_edits(const ImageViewer& v) {
  std::vector<farnu::ViewOp> ops;
  if (v.crop) {
    const ViewerCrop& c = *v.crop;
    // The op wants origin and size, not two corners: a crop from (100, 50) to (400, 250) becomes
    // 100, 50, 300, 200.
    ops.push_back({"crop",
                   qxd::IdtClass::technical,
                   {static_cast<float>(c.x0), static_cast<float>(c.y0), static_cast<float>(c.x1 - c.x0),
                    static_cast<float>(c.y1 - c.y0)}});
  }
  // An exposure within 0.0001 of zero counts as unchanged and adds no op; a NaN fails the
  // comparison too.
  if (std::abs(v.exposure) > 0.0001f) ops.push_back({"exposure", qxd::IdtClass::technical, {v.exposure}});
  if (v.hdr) ops.push_back({"dr_curve", qxd::IdtClass::creative, {0.0f, 1.5f, 0.0f, -0.5f}});
  return ops;
}

void export_view_jpeg(ImageViewer& v) {
  if (v.linear_rgb.empty()) {
    say("farnu: JPEG export failed: no image loaded\n");
    return;
  }
  if (v.busy_text) return;
  // The destination is derived from the source path, so without one the wish is only noted in
  // save_requested.
  if (!v.source_path) {
    v.save_requested = true;
    return;
  }
  // The writer never replaces a file there (the source itself may be a JPEG):
  // a taken name gets the next number.
  const std::filesystem::path destination = with_extension(*v.source_path, "jpg");
  // The threaded job renders from the document and reports through wake, so it needs both.
  // Otherwise the samples already held are exported here, blocking the caller.
  if (v.document && v.wake) {
    v.busy_text = "Exporting\u2026";
    v.busy_progress = 0;
    farnu::ExportJob job;
    job.crop = crop_selection(v);
    job.visual = v.document;
    job.path = destination;
    job.exposure_ev = v.exposure;
    job.tone_curve = v.hdr;
    // The sink holds its own copy of the wake handle and no reference to v, so the export thread
    // never touches the viewer's state.
    job.sink = [wake = v.wake](const farnu::ExportProgress& p) {
      if (const auto* f = std::get_if<farnu::ExportFraction>(&p)) {
        (*wake)(ViewerEvent{ViewerProgressEvent{f->done}});
      } else if (const auto* end = std::get_if<farnu::ExportFinished>(&p)) {
        (*wake)(ViewerEvent{ViewerExportFinished{end->written}});
      }
    };
    if (!start_named(v, "farnu-export", [job = std::move(job)]() mutable { farnu::run_export_job(std::move(job)); })) {
      refused(v, "JPEG export");
    }
    return;
  }
  const farnu::ExportFinished finished = farnu::export_rendered_view(
      crop_selection(v), v.linear_rgb.get(), v.image_width, v.image_height, destination, v.exposure, v.hdr);
  say(farnu::export_outcome_text(finished) + "\n");
}

// An empty result means there is nothing to report yet: a job was already busy, or this one went
// to a thread. Otherwise it holds the written path or an error text.
ConvertOutcome convert_source_to_qxd(ImageViewer& v) {
  if (!v.source_path) return std::unexpected(std::string("no source file to convert"));
  if (v.busy_text) return std::nullopt;
  const std::filesystem::path& source = *v.source_path;
  const bool document = sniff_image_file(source) == static_cast<std::uint8_t>(farnu::ImageFormat::Qxd);
  // A source that is already QXD by content, whatever its extension, is its own destination.
  const std::filesystem::path destination = document ? source : with_extension(source, "qxd");
  // The edits are worked out now, so moving the exposure later doesn't alter a conversion under
  // way.
  ConvertJob job{source, destination, v.rotation, viewer_edits(v), v.wake};
  if (v.wake) {
    v.busy_text = "Converting\u2026";
    v.busy_progress = 0;
    if (!start_named(v, "farnu-convert", [job = std::move(job)]() mutable { run_convert_job(std::move(job)); })) {
      refused(v, "convert to QXD");
    }
    return std::nullopt;
  }
  return farnu::convert_to_qxd_document(job.source, job.destination, job.orientation, job.edits);
}

void report_conversion(ImageViewer& v, const ConvertOutcome& outcome) {
  if (!outcome) return;
  if (!*outcome) {
    say(base::format("farnu: convert to QXD failed: {}\n", outcome->error()));
    show_viewer_toast(v, base::format("Convert failed: {}", outcome->error()));
    return;
  }
  const std::filesystem::path& p = **outcome;
  say(base::format("farnu: wrote {}\n", p.string()));
  show_viewer_toast(v, base::format("Saved {}", p.filename().string()));
}

void run_convert_job(ConvertJob job) {
  // The converter is given no progress sink, so the bar is put at a tenth once and stays there
  // until the finish event.
  if (job.wake) (*job.wake)(ViewerEvent{ViewerProgressEvent{0.1f}});
  auto written = farnu::convert_to_qxd_document(job.source, job.destination, job.orientation, job.edits);
  if (job.wake) (*job.wake)(ViewerEvent{ViewerConvertFinished{std::move(written)}});
  job.wake.reset();
}

// Applies one posted event to the viewer. Event kinds not tested here, such as the toast's expiry,
// change nothing.
void take_viewer_event(ImageViewer& v, const ViewerEvent& event) {
  if (const auto* p = std::get_if<ViewerProgressEvent>(&event)) {
    v.busy_progress = p->fraction;
  } else if (const auto* e = std::get_if<ViewerExportFinished>(&event)) {
    v.busy_text.reset();
    v.busy_progress = 0;
    show_viewer_toast(v, e->outcome ? base::format("Saved {}", e->outcome->filename().string())
                                    : base::format("Export failed: {}", e->outcome.error()));
  } else if (const auto* c = std::get_if<ViewerConvertFinished>(&event)) {
    v.busy_text.reset();
    v.busy_progress = 0;
    report_conversion(v, ConvertOutcome{c->outcome});
  }
}

}  // namespace qorvat::ui
