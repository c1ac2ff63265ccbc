// The workers presses start: the handle check, the log reader, the recording
// export; each on the one worker shape.

#include "qorvat/ui/qorvat_app/driver/workers.hpp"

#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/platform/download_dir.hpp"
#include "qorvat/network/updates/update_jobs.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/ui/qorvat_app/driver/navigation.hpp"
#include "qorvat/app/launch/launch_state.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/state/update_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

constexpr std::uint32_t kProofWake = 4;

}  // namespace

// Hands the typed text to a worker that answers with a bool on app.proof_channel. Without a live
// session stored stays empty, and the check still runs.
void start_handle_check(QorvatApp& app, std::string typed) {
  std::optional<network::Key32> stored;
  if (app.live_session) stored = to_network_roots(*app.live_session).handle_proof;
  app.proof_wanted = app.proof_prompt == 1;
  const base::EventWake wake = app.event_wake;
  start_worker(app.thread_starter, app.proof_channel, "handle-check",
               [typed = std::move(typed), stored, wake, hasher = app.handle_hasher](base::Sender<bool> answer) mutable {
                 network::handle_proof_check(std::move(typed), stored, std::move(answer),
                                             [wake] { base::post_event(wake, kProofWake); }, hasher);
               });
}

// Rows and byte count are cleared before the loader starts, so that a reopened view does not mix
// old rows with the new read.
void open_log_view(QorvatApp& app) {
  app.log_viewer_open = true;
  app.log_rows.clear();
  app.log_bytes_read = 0;
  start_log_loader(app);
}

void start_release_notes(AppState& app) {
  app.update_notes.reset();
  // An empty thread_starter and one that reports failure both give false here and end in the
  // ensure below.
  const bool started = app.thread_starter &&
                       app.thread_starter("release-notes", [tx = update_channel_sender(app)]() mutable {
                         network::fetch_release_notes(std::move(tx), kReleaseChannel);
                       });
  base::ensure(started, "a worker thread could not start");
}

// Runs the encoder on the calling thread and turns its answer into a path or an error text.
ExportResult export_recording(const RecordingEncoder& encode, RecordingExport what) {
  if (!encode) return std::unexpected(std::string("recordings cannot be exported yet"));
  // Taken before what.folder is moved into the job, because the error text below still needs it.
  const std::string folder = what.folder.string();
  auto [tx, rx] = base::channel<std::optional<std::string>>();
  encode(wave::WaveExportJob{.result = std::move(tx),
                             .folder = std::move(what.folder),
                             .name = std::move(what.name),
                             .load = std::move(what.load),
                             .hash = what.recording,
                             .fallback_time = static_cast<std::uint64_t>(what.fallback_time),
                             .wake = {},
                             .as_qxd = what.format == kExportQxd});
  // try_recv does not wait, so encode must have sent its result by the time it returns. No message
  // and an empty message both count as a failed export.
  auto written = rx.try_recv();
  if (!written || !*written) return std::unexpected("the recording could not be exported into " + folder);
  return std::move(**written);
}

// Returns true once the worker has been requested, not when the file exists; the outcome arrives
// on app.export_rx. A missing session or a contact index out of range returns false without a
// notice, a missing folder with one.
bool start_recording_export(QorvatApp& app, std::size_t contact, const std::array<std::uint8_t, 32>& recording,
                            std::uint8_t format, std::int64_t fallback_time) {
  if (!app.live_session || contact >= app.contacts.size()) return false;
  std::optional<std::filesystem::path> folder =
      app.download_folder ? std::optional(app.download_folder()) : platform::download_dir();
  if (!folder) {
    show_notice(app, "no download folder");
    return false;
  }
  show_notice(app, "exporting the wave\u2026");
  // The seed is copied here so that the loader, which runs on the worker, does not read
  // live_session.
  std::array<std::uint8_t, 32> seed{};
  std::ranges::copy(app.live_session->parts[kIdentitySeedPart].span(), seed.begin());
  RecordingExport what{.load = [services = app.services, seed](const wave::BlobHash& hash) {
                          return storage::load_blob_verified(*services, seed, hash);
                        },
                        .recording = recording,
                        .format = format,
                        .name = contact_label(app, contact),
                        .folder = std::move(*folder),
                        .fallback_time = fallback_time};
  // The answer is sent before the wake is posted, so whoever is woken finds it in the channel. The
  // job's own wake is left empty in export_recording for that reason: this lambda posts it.
  start_worker(app.thread_starter, app.export_rx, "wave-export",
               [encode = app.export_wave_recording, what = std::move(what), wake = app.event_wake](
                   base::Sender<ExportResult> answer) mutable {
                 (void)answer.send(export_recording(encode, std::move(what)));
                 base::post_event(wake, wave::kExportWake);
               });
  return true;
}

}  // namespace qorvat::ui
