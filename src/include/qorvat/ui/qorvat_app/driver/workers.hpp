#pragma once
// Background work that presses start, each in a worker's one shape
// (worker_start.hpp).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/driver/dispatch_state.hpp"
#include "qorvat/app/state/session_state.hpp"
#include "qorvat/app/lifecycle/worker_start.hpp"

namespace qorvat::ui {

class QorvatApp;

// The handle confirmation's check of the typed handle against the identity's
// handle hash; its answer goes to `proof_channel` with the kind in `proof_wanted`.
void start_handle_check(QorvatApp& app, std::string typed);

// Opens the Diagnostics page's log view and reads the whole log file in the
// background; an earlier reader's answer is dropped.
void open_log_view(QorvatApp& app);

// Drops the release notes shown and fetches them again for the release channel
// on the thread "release-notes"; they come back on the update channel.
void start_release_notes(AppState& app);

// Exports the recording `recording` of contact `contact` as WAV or QXD into
// the download folder on the thread "wave-export"; nothing without an
// identity. The file is named "wave-" + the recording's start + "-" + the
// contact's name made safe; it never follows a link and never replaces a
// file. `fallback_time` (the call row's) dates a blob too short to carry its start.
bool start_recording_export(QorvatApp& app, std::size_t contact, const std::array<std::uint8_t, 32>& recording,
                            std::uint8_t format, std::int64_t fallback_time = 0);

// What one export writes: the recording (read through `load`), as WAV or QXD,
// into `folder`, named after `name` and the recording's start.
struct RecordingExport {
  wave::BlobLoad load;
  std::array<std::uint8_t, 32> recording{};
  std::uint8_t format = kExportWav;
  std::string name;
  std::filesystem::path folder;
  std::int64_t fallback_time = 0;
};
// The thread's work: the encoder's answer as the path written, or why not.
ExportResult export_recording(const RecordingEncoder& encode, RecordingExport what);

}  // namespace qorvat::ui
