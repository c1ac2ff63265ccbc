#pragma once
// Exporting a kept recording, on a thread of its own ("wave-export"): a WAV file
// streamed one 10 ms step at a time (the recording's channels, then what the
// speaker played), or a Qxd document carrying the Opus packets untouched. The
// file is written under a temporary name and published whole; it never replaces
// one already there (a taken name gets " (1)", " (2)", …), and a failed export
// leaves nothing behind.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "base/file_system.hpp"
#include "qorvat/wave/blob_access.hpp"

namespace qorvat::wave {

inline constexpr std::uint32_t kExportWake = 4;

struct WaveExportJob {
  base::Sender<std::optional<std::string>> result;  // the written file's full path, or nothing
  std::filesystem::path folder;
  std::string name;  // the other party's name as the user sees it
  BlobLoad load;
  BlobHash hash{};
  std::uint64_t fallback_time = 0;  // OrvenTime ticks of the call row, for a blob too short to carry its start
  base::EventWake wake;
  bool as_qxd = false;
  base::FileSystem* files = nullptr;  // the system's when null
};

void export_wave_recording(WaveExportJob job);

// The name with every character that is neither a letter or digit of any script
// nor "-" replaced by "_".
std::string export_safe_name(std::string_view name);
// "wave-" + the start's local date "%Y-%m-%d-%H%M" (or "undated") + "-" + safe name, without extension.
std::string export_stem(std::int64_t start_ticks, std::string_view name);

}  // namespace qorvat::wave
