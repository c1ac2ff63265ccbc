#pragma once
// The log sink: the buffer, the open log file and the rules for when records move
// from one to the other. One process-wide sink serves log_record(); tests and tools
// may run their own on a folder of their choosing.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "logging/log.hpp"
#include "logging/log_value.hpp"
#include "logging/orven_clock.hpp"
#include "qxd/single_section.hpp"

namespace logging {

class LogSink {
 public:
  static constexpr std::size_t kBufferCap = 4'194'304;  // 4 MiB
  static constexpr std::size_t kFlushAt = 524'288;      // 512 KiB
  static constexpr std::uint64_t kTrimAbove = 16'777'216;
  static constexpr std::uint64_t kTrimKeep = 8'388'608;
  // A trim keeps this run's first records (the banner, the start) up to this many bytes.
  static constexpr std::uint64_t kRunHeadKeep = 65'536;
  static constexpr std::int64_t kUnset = std::numeric_limits<std::int64_t>::max();
  // A batch this old (half a second) is due for the file at the flusher's next look.
  static constexpr std::int64_t kFlushAge = kTicksPerSecond / 2;
  // How often the flusher looks: a record reaches the file within two of these.
  static constexpr std::chrono::milliseconds kFlushPeriod{500};

  using FolderFn = std::function<std::expected<std::filesystem::path, std::string>()>;

  LogSink(base::Clock& clock, FolderFn folder);
  ~LogSink();
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;

  // Builds one record document stamped with the current time and stores it.
  void record(Level level, std::string_view message, std::span<const LogValue> values) noexcept;
  // Stores one finished record: buffered, or straight to the file in hard mode.
  void store(base::ByteView document) noexcept;
  void flush() noexcept;
  // flush() when the oldest buffered record is kFlushAge old or the buffer holds
  // kFlushAt; nothing while the buffer is empty. With trims deferred, also the
  // trim the file is due for.
  void flush_if_due() noexcept;
  // From now on a record's writer never trims the file nor waits for the file's
  // lock: the flusher's flush_if_due() trims, and takes a full batch the writer
  // found the file busy for. A trim reads and rewrites up to 16 MiB.
  void defer_trims() noexcept;
  void set_hard_until(std::int64_t until) noexcept;
  void clear() noexcept;
  std::uint64_t size() noexcept;

  std::int64_t now() { return now_ticks(); }
  base::Clock& clock() { return clock_; }

  // Inspection for diagnostics and tests.
  std::size_t buffered_bytes() noexcept;
  std::uint64_t file_length() const { return file_length_.load(); }
  std::int64_t first_record_time() const { return first_record_time_.load(); }
  std::int64_t rotation_age() noexcept;
  std::int64_t hard_until() const { return hard_until_.load(); }

 private:
  std::int64_t now_ticks();
  // store() of a record made at `now` whose hash slots are still zero.
  void store_unhashed(std::span<std::uint8_t> document, const qxd::HashSlotOffsets& slots,
                      std::int64_t now) noexcept;
  void store_hard_locked(base::ByteView document);
  // Appends a record to the buffer (noting where an unhashed one's slots lie);
  // returns whether the buffer is due for a flush.
  bool buffer_locked(base::ByteView document, std::int64_t now, const qxd::HashSlotOffsets* unhashed);
  // Fills the hashes of the buffered records that have none yet.
  void hash_buffered_locked();
  std::int64_t draw_age(std::int64_t span);
  std::optional<std::filesystem::path> file_path();
  void open_file_locked();
  void flush_locked() noexcept;
  // A writer's flush of a full batch: skipped while the file's lock is held
  // elsewhere once trims are deferred.
  void flush_from_writer() noexcept;
  // Writes the buffered records to the open file.
  void write_buffered_locked();
  void trim_locked();
  void close_file_locked();

  base::Clock& clock_;
  FolderFn folder_;

  std::mutex write_mu_;
  std::mutex buffer_mu_;
  base::Bytes buffer_;                 // guarded by buffer_mu_
  // Records in buffer_ whose hash slots are still zero; guarded by buffer_mu_.
  std::vector<qxd::PlacedDocument> unhashed_;
  std::int64_t first_buffered_ = 0;    // guarded by buffer_mu_
  int fd_ = -1;                        // guarded by write_mu_
  // A flush's batch while it is hashed and written, and its records still
  // unhashed; guarded by write_mu_. Kept between flushes for their storage.
  base::Bytes outgoing_;
  std::vector<qxd::PlacedDocument> outgoing_unhashed_;
  // Bytes of the batch, changed under buffer_mu_ so size() counts them once.
  std::atomic<std::size_t> in_flight_{0};
  std::int64_t rotation_age_ = 0;      // guarded by write_mu_
  // Where this run's first record lies in the file, once it is open; guarded by write_mu_.
  std::optional<std::uint64_t> run_start_;
  std::mt19937_64 rng_;                // guarded by write_mu_
  std::atomic<std::uint64_t> file_length_{0};
  std::atomic<std::int64_t> first_record_time_{kUnset};
  std::atomic<std::int64_t> hard_until_{0};
  std::atomic<bool> trims_deferred_{false};
};

// The process-wide sink behind log_record(), on the real clock and log_dir().
LogSink& log_sink();

// The flusher's loop: sleeps `period` on the sink's clock, then flush_if_due(), until `stop`
// says so (asked before each sleep). A record's writer never waits for the disk, and a reader
// of the file sees a record about a second after it was written.
void flush_periodically(LogSink& sink, std::chrono::nanoseconds period, const std::function<bool()>& stop);

// Starts (once) the thread "log-flush" that runs flush_periodically on log_sink() every
// kFlushPeriod until the process ends, so a reader of a running program's log sees its lines at
// once, and hands the file's trims to it. Without it a batch waits for 512 KiB, for a record 30 s
// after its first, or for the exit.
void start_log_flusher() noexcept;

// While alive on a thread, the sink's locks are only tried for a short while
// instead of waited for: the crash hook must never hang on a logger that broke.
class CrashModeScope {
 public:
  CrashModeScope();
  ~CrashModeScope();
  CrashModeScope(const CrashModeScope&) = delete;
  CrashModeScope& operator=(const CrashModeScope&) = delete;
};

}  // namespace logging
