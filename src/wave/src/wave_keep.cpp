/*
 * Turns a finished call's encrypted spool file into a stored recording, normally on a detached
 * thread of its own. The job waits for the engine, reads and decrypts the spool, builds the
 * recording, saves it under its BLAKE3 hash and only then deletes the spool file. Each path ends
 * in `finish`, which wipes the spool key, sends the result and posts the wake event. If the thread
 * cannot start, the caller's thread discards the spool and reports a call that was not kept.
 */
#include "qorvat/wave/wave_keep.hpp"

#include <memory>
#include <system_error>
#include <utility>

#include "base/thread.hpp"

#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/wave/recording.hpp"

namespace qorvat::wave {
namespace {

using logging::LogValue;

void keep_log(std::string_view message, std::initializer_list<LogValue> values) {
  logging::log_record(logging::Level::info, message, values);
}

void remove_file(base::FileSystem& files, const std::filesystem::path& path) {
  // A bare file name has an empty parent path, which stands for the current directory.
  auto folder = files.open_folder(path.parent_path().empty() ? "." : path.parent_path());
  if (folder) (void)files.remove(folder->get(), path.filename().string());
}

// Must be the last use of the job's key and result sender. The send comes before the wake so the
// woken side can find the result.
void finish(WaveKeepJob& job, KeepResult result) {
  wipe_wave_key(job.spool);
  if (job.result) (void)job.result->send(std::move(result));
  base::post_event(job.wake, kKeepWake);
}

}  // namespace

base::FileResult<base::Bytes> read_whole_file(base::FileSystem& files, const std::filesystem::path& path) {
  auto folder = files.open_folder(path.parent_path().empty() ? "." : path.parent_path());
  if (!folder) return std::unexpected(folder.error());
  auto file = files.open_read(folder->get(), path.filename().string(), base::Access::own_file);
  if (!file) return std::unexpected(file.error());
  auto length = files.length(file->get());
  if (!length) return std::unexpected(length.error());
  base::Bytes out(*length);
  auto got = files.read(file->get(), out);
  if (!got) return std::unexpected(got.error());
  // A read can return fewer bytes than the length asked for earlier; without this the tail would
  // be zeros that look like spool data.
  out.resize(*got);
  return out;
}

void keep_wave_recording(WaveKeepJob job) {
  // The engine may still be writing to the spool, so reading has to wait until its thread has
  // ended.
  if (job.engine && job.engine->joinable()) job.engine->join();
  base::FileSystem& files = job.files ? *job.files : base::posix_file_system();
  // Starts from the caller's reference to the call and resets the outcome fields, so an early
  // return reports "not kept".
  KeepResult result = job.call_ref;
  result.kept = false;
  result.spool_left = false;
  result.summary.reset();

  const auto file = read_whole_file(files, job.spool.path);
  if (!file) {
    keep_log("WAVE: keep \u2014 spool file unreadable: {}", {LogValue::of_text(file.error().message())});
    return finish(job, std::move(result));
  }
  const SpoolRead read = read_spool(*file, job.spool.key);
  const auto length = static_cast<std::uint64_t>(file->size());
  // A damaged spool does not end the job: the records before the stop are still used. A torn tail
  // gets no message of its own.
  if (read.stop == SpoolStop::truncated) {
    keep_log("WAVE: keep \u2014 spool truncated at record {} (offset {} of {} bytes)",
             {LogValue::of_unsigned(read.stop_index), LogValue::of_unsigned(read.stop_offset), LogValue::of_unsigned(length)});
  } else if (read.stop == SpoolStop::sealed) {
    keep_log("WAVE: keep \u2014 spool record {} failed to decrypt at offset {} of {} bytes; keeping the {} before it",
             {LogValue::of_unsigned(read.stop_index), LogValue::of_unsigned(read.stop_offset), LogValue::of_unsigned(length),
              LogValue::of_unsigned(read.records.size())});
  }
  const std::string suffix = read.unparseable == 0 ? "" : ", " + std::to_string(read.unparseable) + " unparseable";
  keep_log("WAVE: keep \u2014 spool read {} record(s) from {} bytes{}",
           {LogValue::of_unsigned(read.records.size()), LogValue::of_unsigned(length), LogValue::of_text(suffix)});

  const std::optional<BuiltRecording> built = build_wave_recording(read.records);
  if (!built) {
    const BuildCounts counts = count_records(read.records);
    keep_log("WAVE: keep failed \u2014 {} spool record(s) ({} archive, {} fill) built no recording (nothing on any "
             "channel, or a codec init failure)",
             {LogValue::of_unsigned(read.records.size()), LogValue::of_unsigned(counts.archive),
              LogValue::of_unsigned(counts.fill)});
    // No recording can come from these records, so the spool has no further use.
    remove_file(files, job.spool.path);
    return finish(job, std::move(result));
  }

  const auto hash = primitives::blake3(built->recording);
  const auto stored = job.save ? job.save(hash, built->recording)
                               : std::expected<void, std::string>(std::unexpected(std::string("no blob store")));
  if (!stored) {
    keep_log("WAVE: keep failed \u2014 the vault refused the {} byte recording ({} s): {}",
             {LogValue::of_unsigned(built->recording.size()), LogValue::of_unsigned(built->seconds),
              LogValue::of_text(stored.error())});
    // The file stays on disk because the recording reached no store, and the flag tells the
    // receiver so.
    result.spool_left = true;
    return finish(job, std::move(result));
  }
  if (built->summary) {
    const auto summary_hash = primitives::blake3(*built->summary);
    // `job.save` is known to be set, since an empty one would have left `stored` as an error. A
    // summary that fails to save is just left out of the result; the recording still counts as
    // kept.
    if (job.save(summary_hash, *built->summary)) result.summary = KeptSummary{summary_hash, built->summary->size()};
  }
  // Deleted only after the recording was saved, so a failure before this point cannot lose both
  // copies.
  remove_file(files, job.spool.path);
  result.kept = true;
  result.blob_hash = hash;
  result.size = built->recording.size();
  result.seconds = built->seconds;
  finish(job, std::move(result));
}

// Creates the channel on first use and afterwards hands out copies of the same sender, so results
// from several jobs arrive at one receiver.
base::Sender<KeepResult> KeepResults::sender() {
  if (!receiver_ || !sender_) {
    auto [tx, rx] = base::channel<KeepResult>();
    receiver_.emplace(std::move(rx));
    sender_.emplace(std::move(tx));
  }
  return *sender_;
}

// Reports a thread that cannot be started as false instead of letting the exception escape. Once
// detached it cannot be joined, so its result has to come back through the job's channel.
bool spawn_detached_keep(std::function<void()> body) {
  try {
    base::spawn_named("wave-keep", std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void spawn_keep_transcode(KeepResults& results, WaveKeepJob job, const KeepSpawn& spawn) {
  job.result = results.sender();
  // Held here as well, so a thread that never starts leaves the job to shred.
  auto held = std::make_shared<WaveKeepJob>(std::move(job));
  // `spawn` may return false only if the body never ran, because the body moves the job out of
  // `held` and the code below still needs it. The shared pointer also makes the lambda copyable,
  // which std::function requires.
  if (spawn([held] { keep_wave_recording(std::move(*held)); })) return;
  keep_log("WAVE: keep-transcode thread failed to spawn — recording shredded", {});
  WaveKeepJob& left = *held;
  wipe_wave_key(left.spool);
  // The engine may drain for a while yet: it is let go rather than waited for
  // here, and what it still writes goes to the unlinked file.
  if (left.engine && left.engine->joinable()) left.engine->detach();
  base::FileSystem& files = left.files ? *left.files : base::posix_file_system();
  remove_file(files, left.spool.path);
  KeepResult result = left.call_ref;
  result.kept = false;
  result.spool_left = false;
  result.summary.reset();
  finish(left, std::move(result));
}

}  // namespace qorvat::wave
