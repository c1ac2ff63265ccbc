#pragma once
// The updater's jobs, each the body of a thread of its own, and the events they
// post to the UI thread: the automatic check, the check with release notes, and
// the download that verifies an artefact, stages it beside the executable and
// moves it into place. Nothing here restarts the process.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "base/channel.hpp"
#include "qorvat/network/updates/manifest.hpp"
#include "qorvat/network/updates/update_config.hpp"

namespace qorvat::network {

// The wake code of update progress.
inline constexpr std::uint32_t kUpdateWakeCode = 4;

// The reports of the update jobs, in a namespace of their own: the handle
// query's results share some of their names.
namespace updates {

struct CheckResult {  // tag 0
  std::uint8_t channel = 0;
  std::expected<std::optional<ManifestEntry>, std::string> entry;
};
struct ReleaseNotes {  // tag 1
  std::string text;
};
struct AutoCheckResult {  // tag 2
  std::uint64_t created = 0;
  std::optional<ManifestEntry> entry;
};
struct Progress {  // tag 3
  std::uint64_t done = 0;
  std::uint64_t expected = 0;  // 0 when unknown
  friend bool operator==(const Progress&, const Progress&) = default;
};
struct Applied {  // tag 4: the executable's path, now holding the new build
  std::filesystem::path exe;
};
struct Failed {  // tag 5
  std::string text;
};

// The index of each variant is its fixed tag.
using UpdateEvent = std::variant<CheckResult, ReleaseNotes, AutoCheckResult, Progress, Applied, Failed>;

}  // namespace updates

using updates::UpdateEvent;

// Fetches, verifies and reads the channel's manifest ("http client: {}",
// "manifest fetch: {}", "manifest read: {}" and read_update_manifest's errors).
std::expected<UpdateManifest, std::string> update_auto_check(std::uint8_t channel,
                                                             const UpdateConfig& config = shipped_update_config());

// Checks the release channel: AutoCheckResult on success; a failure is logged
// and nothing is sent.
void auto_check_job(base::Sender<UpdateEvent> events, const UpdateConfig& config = shipped_update_config());

// Checks `channel` (CheckResult), then for the release channel fetches the
// release notes the verified manifest names by their hash, and posts them
// without control and bidi characters (ReleaseNotes). Without such a manifest
// nothing is fetched; a failure is logged and nothing more is sent.
void fetch_release_notes(base::Sender<UpdateEvent> events, std::uint8_t channel,
                         const UpdateConfig& config = shipped_update_config());

struct DownloadJob {
  base::Sender<UpdateEvent> events;
  ManifestEntry entry;
  // Wakes the UI event loop (called with kUpdateWakeCode after each Progress).
  std::function<void(std::uint32_t)> wake;
  UpdateConfig config = shipped_update_config();
};

// Downloads the entry's artefact, checks it against the signed hash and size,
// stages it and moves it over the executable: Progress events, then Applied or
// Failed. A newer version than the running one only.
void update_download_and_stage(DownloadJob job);

}  // namespace qorvat::network
