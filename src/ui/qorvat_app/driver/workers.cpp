// The workers presses start: the handle check, the log reader, the recording
// export; each on the one worker shape.

#include "qorvat/ui/qorvat_app/driver/workers.hpp"

#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/platform/download_dir.hpp"
#include "qorvat/network/updates/update_jobs.hpp"
#include "qorvat/storage/blob_files.hpp"
#include "qorvat/ui/qorvat_app/driver/navigation.hpp"
#include "qorvat/app/launch/launch_state.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/state/update_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

constexpr std::uint32_t kProofWake = 4;

// The name an export is written under: the contact's name made safe, or a
// plain one when nothing of it is usable.
std::string export_name(const std::string& name, std::uint8_t format) {
  const char* ext = format == kExportWav ? ".wav" : ".qxd";
  return storage::export_file_name(name).value_or("wave-recording") + ext;
}

}  // namespace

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

void open_log_view(QorvatApp& app) {
  app.log_viewer_open = true;
  app.log_rows.clear();
  app.log_bytes_read = 0;
  start_log_loader(app);
}

void start_release_notes(AppState& app) {
  app.update_notes.reset();
  const bool started = app.thread_starter &&
                       app.thread_starter("release-notes", [tx = update_channel_sender(app)]() mutable {
                         network::fetch_release_notes(std::move(tx), kReleaseChannel);
                       });
  base::ensure(started, "a worker thread could not start");
}

ExportResult export_recording(const RecordingEncoder& encode, const std::array<std::uint8_t, 32>& recording,
                              std::uint8_t format, const std::string& name, const std::filesystem::path& folder) {
  if (!encode) return std::unexpected(std::string("recordings cannot be exported yet"));
  std::expected<base::Bytes, std::string> bytes = encode(recording, format);
  if (!bytes) return std::unexpected(bytes.error());
  const std::optional<std::string> written = storage::export_bytes_to_file(folder, export_name(name, format), *bytes);
  if (!written) return std::unexpected("could not write into " + folder.string());
  return (folder / *written).string();
}

bool start_recording_export(QorvatApp& app, std::size_t contact, const std::array<std::uint8_t, 32>& recording,
                            std::uint8_t format) {
  if (!app.live_session || contact >= app.contacts.size()) return false;
  std::optional<std::filesystem::path> folder =
      app.download_folder ? std::optional(app.download_folder()) : platform::download_dir();
  if (!folder) {
    show_notice(app, "no download folder");
    return false;
  }
  show_notice(app, "exporting the wave\u2026");
  start_worker(app.thread_starter, app.export_rx, "wave-export",
               [encode = app.export_wave_recording, recording, format, name = contact_label(app, contact),
                folder = std::move(*folder)](base::Sender<ExportResult> answer) {
                 (void)answer.send(export_recording(encode, recording, format, name, folder));
               });
  return true;
}

}  // namespace qorvat::ui
