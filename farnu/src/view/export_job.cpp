/*
 * Renders a document to RGB, crops it to the view and writes a JPEG, telling the job's sink about
 * progress and the outcome. start_export_job moves the job into a named thread; there
 * run_export_job calls export_view and wraps its result, a path or an error text, in an
 * ExportFinished. export_rendered_view takes samples that are already rendered and does just the
 * crop and the encode.
 */
#include "farnu/export_job.hpp"

#include "base/format.hpp"
#include "base/thread.hpp"
#include "farnu/jpeg_export.hpp"

namespace farnu {

namespace {

std::expected<std::filesystem::path, std::string> export_view(const ExportJob& job) {
  if (!job.visual) return std::unexpected(std::string("no document to export"));
  auto rendered = render_rgb_rcd(*job.visual, [&](float f) {
    if (job.sink) job.sink(ExportFraction{f});
  });
  if (!rendered) return std::unexpected(rendered.error());
  // Fractions from the renderer are passed on as they come; this fixed one marks its end, with
  // crop and encode still ahead.
  if (job.sink) job.sink(ExportFraction{0.85f});
  auto cropped = crop_rgb_to_view(job.crop, rendered->samples, rendered->width, rendered->height);
  // Gives up the full-size render before the encode, which needs just the cropped samples.
  rendered = RenderedRgb{};
  if (!cropped) return std::unexpected(cropped.error());
  return encode_view_jpeg(cropped->samples, cropped->width, cropped->height, job.tone_curve, job.exposure_ev,
                          job.path, *job.fs);
}

}  // namespace

void run_export_job(ExportJob job) {
  ExportFinished finished{export_view(job)};
  // Let go before the finish message, so this job no longer holds the document when the sink hears
  // of it.
  job.visual.reset();
  if (job.sink) job.sink(finished);
  job.sink = nullptr;
}

std::thread start_export_job(ExportJob job) {
  return base::spawn_named("farnu-export", [job = std::move(job)]() mutable { run_export_job(std::move(job)); });
}

std::filesystem::path export_path_for(const std::filesystem::path& source) {
  std::filesystem::path out = source;
  // "shot.cr3" gives "shot.jpg", and "a.b.tif" gives "a.b.jpg".
  return out.replace_extension("jpg");
}

ExportFinished export_rendered_view(const std::optional<CropSelection>& crop, std::span<const std::int32_t> samples,
                                    std::uint32_t width, std::uint32_t height, const std::filesystem::path& path,
                                    float exposure_ev, bool tone_curve, base::FileSystem& fs) {
  auto cropped = crop_rgb_to_view(crop, samples, width, height);
  if (!cropped) return ExportFinished{std::unexpected(cropped.error())};
  return ExportFinished{
      encode_view_jpeg(cropped->samples, cropped->width, cropped->height, tone_curve, exposure_ev, path, fs)};
}

std::string export_outcome_text(const ExportFinished& finished) {
  if (finished.written) return base::format("farnu: wrote {}", finished.written->string());
  return base::format("farnu: JPEG export failed: {}", finished.written.error());
}

}  // namespace farnu
