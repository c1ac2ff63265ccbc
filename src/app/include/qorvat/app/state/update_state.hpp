#pragma once
// Updates as the application holds them: the channel the update jobs report
// on, what the Updates page shows per release channel, an install in flight,
// and the binary a finished install leaves to restart into.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "base/channel.hpp"
#include "qorvat/network/updates/update_jobs.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"

namespace qorvat::app {

struct AppState;

// What a channel's last check settled on; unchecked until one settles.
struct CheckUnsettled {};
struct CheckFailedSlot {};
struct NoArtefactRow {};
using ManifestSlot = std::variant<CheckUnsettled, CheckFailedSlot, NoArtefactRow, network::ManifestEntry>;

// Runs the download, verification and staging of an install on a thread of its own.
using UpdateInstaller = std::function<void(network::DownloadJob job)>;

namespace redraw_code {
inline constexpr std::uint32_t kUpdates = 104016;
}  // namespace redraw_code

struct UpdateFields {
  // The update jobs' reports, and the end they are handed (made on first use).
  std::optional<base::Receiver<network::UpdateEvent>> update_channel;
  std::optional<base::Sender<network::UpdateEvent>> update_sender;
  ManifestSlot release_manifest;
  ManifestSlot dev_manifest;
  std::optional<std::string> update_notes;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> update_progress;
  std::optional<std::string> update_status;
  bool update_in_flight = false;
  // The channel being installed: 0 release, 1 dev, 2 neither.
  std::uint8_t installing_channel = 2;
  // When the periodic duties next poll the update manifest (Orven ticks; 0:
  // never scheduled). A release notice makes it due at once.
  std::int64_t manifest_poll_due = 0;
  // A binary to restart into, taken by the restart step of the same tick.
  std::optional<std::string> reexec_path;
  // The latest clock-consensus verdict: the corrected time is now + first - second.
  std::optional<std::pair<std::int64_t, std::int64_t>> clock_verdict;
  // This build's version, and the stamp at or before which a manifest is a
  // replay; the program sets both from its build information.
  network::UpdateVersion build_version;
  std::int64_t build_floor_stamp = 0;
  // The program's installer unless a test sets one.
  UpdateInstaller update_installer;
};

// A sender of the update channel, made with its receiver on first use.
base::Sender<network::UpdateEvent> update_channel_sender(AppState& app);

// Whether "Install updates automatically" is on: a missing store or key is on,
// a flag is itself, a number is off only when 0, anything else is on.
bool updates_auto_on(const AppState& app);

inline constexpr std::uint8_t kReleaseChannel = 0;
inline constexpr std::uint8_t kDevChannel = 1;

// Starts installing the release (0) or dev (1) channel's manifest on a thread
// of its own, with its status line and log line: nothing while an install runs
// or unless the channel holds a version newer than this build's.
void start_update_install(AppState& app, std::uint8_t channel);

// On the tick: takes every update report, files it for the Updates
// page, and applies the newest candidate for an automatic install when its
// stamp allows and automatic installs are on.
void update_step(AppState& app, TickPass& pass);

}  // namespace qorvat::app
