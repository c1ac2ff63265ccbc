#pragma once
// Keeping a call: the "wave-keep" job reads the call's spool once the engine's
// thread has ended, builds the kept recording, stores it and its waveform summary
// as blobs, deletes the spool, wipes the spool key and reports to the UI thread.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "base/file_system.hpp"
#include "qorvat/wave/blob_access.hpp"
#include "qorvat/wave/keep_result.hpp"
#include "qorvat/wave/wave_spool.hpp"

namespace qorvat::wave {

inline constexpr std::uint32_t kKeepWake = 4;

struct WaveKeepJob {
  base::Sender<KeepResult> result;
  WaveSpoolHandle spool;
  std::optional<std::thread> engine;  // joined before the spool is read
  BlobSave save;
  // contact_key, time_base and spool_id are passed through into the result.
  KeepResult call_ref;
  base::EventWake wake;
  base::FileSystem* files = nullptr;  // the system's when null
};

// The thread body; sends one result and wakes with kKeepWake.
void keep_wave_recording(WaveKeepJob job);

// The whole of a file, read through `files`.
base::FileResult<base::Bytes> read_whole_file(base::FileSystem& files, const std::filesystem::path& path);

}  // namespace qorvat::wave
