#pragma once
// Keeping a call: the "wave-keep" job reads the call's spool once the engine's
// thread has ended, builds the kept recording, stores it and its waveform summary
// as blobs, deletes the spool, wipes the spool key and reports to the UI thread.
// Every job reports on the process's one keep result channel, made by the
// first keep; a job whose thread cannot start reports too, with its spool
// gone, so the tick lets the spool's register entry go.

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
  std::optional<base::Sender<KeepResult>> result;
  WaveSpoolHandle spool;
  std::optional<std::thread> engine;  // joined before the spool is read
  BlobSave save;
  // contact_key, time_base and spool_id are passed through into the result.
  KeepResult call_ref;
  base::EventWake wake;
  base::FileSystem* files = nullptr;  // the system's when null
};

using KeepJob = WaveKeepJob;

// The thread body; sends one result and wakes with kKeepWake.
void keep_wave_recording(WaveKeepJob job);

// The keep result channel: the receiving end the tick drains and the sending
// end every job clones, both made by the first keep.
class KeepResults {
 public:
  // A sender for the next job; the channel is made on the first call (and
  // again after its receiving end was let go).
  base::Sender<KeepResult> sender();
  // None before the first keep.
  std::optional<base::Receiver<KeepResult>>& receiver() { return receiver_; }
  // Lets both ends go; jobs still running send into nothing.
  void reset() {
    receiver_.reset();
    sender_.reset();
  }

 private:
  std::optional<base::Receiver<KeepResult>> receiver_;
  std::optional<base::Sender<KeepResult>> sender_;
};

// Starts `body` on a detached thread "wave-keep"; false when no thread could start.
using KeepSpawn = std::function<bool(std::function<void()> body)>;
bool spawn_detached_keep(std::function<void()> body);

// Hands `job` (its result sender filled from `results`) to a "wave-keep"
// thread. When none starts: the line "WAVE: keep-transcode thread failed to
// spawn — recording shredded", the spool key wiped, the spool file removed and
// a result of nothing kept sent.
void spawn_keep_transcode(KeepResults& results, WaveKeepJob job, const KeepSpawn& spawn = spawn_detached_keep);

// The whole of a file, read through `files`.
base::FileResult<base::Bytes> read_whole_file(base::FileSystem& files, const std::filesystem::path& path);

}  // namespace qorvat::wave
