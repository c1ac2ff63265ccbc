#include "logging/log_sink.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <limits>
#include <mutex>

#include "base/fd_io.hpp"
#include "base/thread.hpp"
#include "log_file.hpp"
#include "log_trim.hpp"
#include "logging/orven_clock.hpp"
#include "qxd/orven_time.hpp"
#include "record_codec.hpp"
#include "scratch.hpp"

namespace logging {
namespace {

thread_local int t_crash_mode = 0;
thread_local std::array<const std::mutex*, 8> t_held{};
thread_local std::size_t t_held_count = 0;

constexpr int kCrashLockTries = 200;

// Takes a sink mutex. A thread that already holds it (a failure inside the logger
// that came back through the crash hook) gets nothing instead of a deadlock; in
// crash mode the lock is only tried for a bounded time.
class Guard {
 public:
  struct TryOnce {};
  Guard(std::mutex& mu, base::Clock& clock) : mu_(mu) {
    if (!may_take(mu)) return;
    if (t_crash_mode > 0) {
      for (int i = 0; i < kCrashLockTries && !owned_; ++i) {
        owned_ = mu.try_lock();
        if (!owned_) clock.sleep_for(std::chrono::milliseconds(1));
      }
    } else {
      mu.lock();
      owned_ = true;
    }
    if (owned_) t_held[t_held_count++] = &mu;
  }
  // Takes the mutex only if it is free now.
  Guard(std::mutex& mu, TryOnce) : mu_(mu) {
    if (!may_take(mu)) return;
    owned_ = mu.try_lock();
    if (owned_) t_held[t_held_count++] = &mu;
  }
  ~Guard() {
    if (!owned_) return;
    --t_held_count;
    mu_.unlock();
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

  explicit operator bool() const { return owned_; }

 private:
  static bool may_take(const std::mutex& mu) {
    for (std::size_t i = 0; i < t_held_count; ++i) {
      if (t_held[i] == &mu) return false;
    }
    return t_held_count != t_held.size();
  }

  std::mutex& mu_;
  bool owned_ = false;
};

void release_storage(base::Bytes& buffer) { base::Bytes().swap(buffer); }

// Room for a flush's worth of records, kept between flushes: growing the buffer
// anew each time costs a fresh allocation (and its page faults) per flush.
constexpr std::size_t kKeptCapacity = LogSink::kFlushAt + 65'536;
// Entries of the records waiting for their hashes, kept likewise.
constexpr std::size_t kKeptUnhashed = 8'192;

// Empties the buffer after a flush, keeping its storage unless a burst (records
// held while no file could be opened) grew it past the usual size.
void empty_after_flush(base::Bytes& buffer) { detail::clear_keeping(buffer, kKeptCapacity); }

void forget_unhashed(std::vector<qxd::PlacedDocument>& entries) { detail::clear_keeping(entries, kKeptUnhashed); }

bool append_bounded(base::Bytes& buffer, base::ByteView record) {
  if (buffer.size() + record.size() > LogSink::kBufferCap) return false;
  if (buffer.capacity() < kKeptCapacity) buffer.reserve(kKeptCapacity);
  buffer.insert(buffer.end(), record.begin(), record.end());
  return true;
}

}  // namespace

CrashModeScope::CrashModeScope() { ++t_crash_mode; }
CrashModeScope::~CrashModeScope() { --t_crash_mode; }

LogSink::LogSink(base::Clock& clock, FolderFn folder)
    : clock_(clock), folder_(std::move(folder)), rng_(std::random_device{}()) {}

LogSink::~LogSink() {
  if (fd_ >= 0) ::close(fd_);
}

std::int64_t LogSink::now_ticks() { return qxd::OrvenTime::now(clock_); }

std::int64_t LogSink::draw_age(std::int64_t span) {
  double u = static_cast<double>(rng_() >> 11) * 0x1.0p-53;
  return static_cast<std::int64_t>((0.5 + 0.5 * u) * static_cast<double>(span));
}

std::optional<std::filesystem::path> LogSink::file_path() {
  auto dir = folder_();
  if (!dir) return std::nullopt;
  return *dir / kLogFileName;
}

void LogSink::record(Level level, std::string_view message,
                     std::span<const LogValue> values) noexcept {
  try {
    // Built in the thread's buffer, then copied in under the lock. Buffered
    // records get their hashes when they leave the buffer, many side by side.
    thread_local detail::ScratchSlot slot;
    detail::Scratch scratch(slot);
    const std::int64_t now = now_ticks();
    const qxd::HashSlotOffsets slots = detail::append_unhashed_log_record(scratch.bytes(), level, message, values, now);
    store_unhashed(scratch.bytes(), slots, now);
  } catch (...) {
    // A record that cannot be built is dropped.
  }
}

void LogSink::store(base::ByteView document) noexcept {
  bool do_flush = false;
  try {
    const std::int64_t now = now_ticks();
    if (hard_until_.load() > now) {
      Guard write(write_mu_, clock_);
      if (write) store_hard_locked(document);
      return;
    }
    Guard buf(buffer_mu_, clock_);
    if (!buf) return;
    do_flush = buffer_locked(document, now, nullptr);
  } catch (...) {
    return;
  }
  if (do_flush) flush_from_writer();
}

void LogSink::store_unhashed(std::span<std::uint8_t> document, const qxd::HashSlotOffsets& slots,
                             std::int64_t now) noexcept {
  bool do_flush = false;
  try {
    if (hard_until_.load() > now) {
      Guard write(write_mu_, clock_);
      if (!write) return;
      qxd::fill_document_hashes(document, slots);
      store_hard_locked(document);
      return;
    }
    Guard buf(buffer_mu_, clock_);
    if (!buf) return;
    do_flush = buffer_locked(document, now, &slots);
  } catch (...) {
    return;
  }
  if (do_flush) flush_from_writer();
}

void LogSink::store_hard_locked(base::ByteView document) {
  open_file_locked();
  if (fd_ >= 0) {
    // Records buffered just before hard mode began go first, in their order.
    write_buffered_locked();
    base::write_all(fd_, document);
    file_length_ += document.size();
    if (!trims_deferred_.load()) trim_locked();
    return;
  }
  Guard buf(buffer_mu_, clock_);
  if (buf) append_bounded(buffer_, document);
}

bool LogSink::buffer_locked(base::ByteView document, std::int64_t now, const qxd::HashSlotOffsets* unhashed) {
  if (buffer_.empty()) first_buffered_ = now;
  const std::size_t at = buffer_.size();
  // The entry goes first: a record must never sit in the buffer without it.
  if (unhashed != nullptr) unhashed_.push_back({at, document.size(), *unhashed});
  bool kept = false;
  try {
    kept = append_bounded(buffer_, document);
  } catch (...) {
    if (unhashed != nullptr) unhashed_.pop_back();
    throw;
  }
  if (!kept && unhashed != nullptr) unhashed_.pop_back();
  return buffer_.size() >= kFlushAt || saturating_sub(now, first_buffered_) >= kTicks30s;
}

void LogSink::hash_buffered_locked() {
  if (unhashed_.empty()) return;
  qxd::fill_document_hashes_many(buffer_, unhashed_);
  forget_unhashed(unhashed_);
}

void LogSink::flush() noexcept {
  Guard write(write_mu_, clock_);
  if (write) flush_locked();
}

void LogSink::flush_from_writer() noexcept {
  if (!trims_deferred_.load()) {
    flush();
    return;
  }
  // The flusher may be trimming: the writer then leaves the batch to it.
  Guard write(write_mu_, Guard::TryOnce{});
  if (write) flush_locked();
}

void LogSink::write_buffered_locked() {
  Guard buf(buffer_mu_, clock_);
  if (!buf || buffer_.empty()) return;
  hash_buffered_locked();
  const std::size_t written = base::write_all(fd_, buffer_) ? buffer_.size() : 0;
  file_length_ += written;
  empty_after_flush(buffer_);
}

void LogSink::flush_locked() noexcept {
  try {
    open_file_locked();
    if (fd_ < 0) return;
    // The batch leaves the buffer under its lock, then is hashed and written under
    // the write lock alone: records keep arriving meanwhile.
    {
      Guard buf(buffer_mu_, clock_);
      if (!buf || buffer_.empty()) return;
      outgoing_.swap(buffer_);
      outgoing_unhashed_.swap(unhashed_);
      in_flight_ = outgoing_.size();
    }
    std::size_t written = 0;
    try {
      if (!outgoing_unhashed_.empty()) qxd::fill_document_hashes_many(outgoing_, outgoing_unhashed_);
      written = base::write_all(fd_, outgoing_) ? outgoing_.size() : 0;
    } catch (...) {
      // Dropped, as a batch whose write fails is.
    }
    empty_after_flush(outgoing_);
    forget_unhashed(outgoing_unhashed_);
    {
      // Taken when it can be (not always in crash mode): size() then never counts
      // the batch twice or not at all.
      Guard buf(buffer_mu_, clock_);
      file_length_ += written;
      in_flight_ = 0;
    }
    if (written > 0) {
      std::int64_t unset = kUnset;
      first_record_time_.compare_exchange_strong(unset, now_ticks());
      if (!trims_deferred_.load()) trim_locked();
    }
  } catch (...) {
  }
}

void LogSink::flush_if_due() noexcept {
  bool due = false;
  try {
    const std::int64_t now = now_ticks();
    Guard buf(buffer_mu_, clock_);
    due = buf && !buffer_.empty() &&
          (saturating_sub(now, first_buffered_) >= kFlushAge || buffer_.size() >= kFlushAt);
  } catch (...) {
    return;
  }
  if (!due && !trims_deferred_.load()) return;
  try {
    Guard write(write_mu_, clock_);
    if (!write) return;
    if (due) flush_locked();
    if (trims_deferred_.load() && fd_ >= 0) trim_locked();
  } catch (...) {
  }
}

void LogSink::defer_trims() noexcept { trims_deferred_ = true; }

void LogSink::open_file_locked() {
  if (fd_ >= 0) return;
  auto path = file_path();
  if (!path) return;
  base::UniqueFd fd = detail::open_private_file(*path, O_RDWR | O_APPEND | O_CREAT);
  if (!fd) return;
  if (!run_start_) run_start_ = detail::file_size(fd.get()).value_or(0);
  {
    Guard buf(buffer_mu_, clock_);
    if (buf && !buffer_.empty()) {
      hash_buffered_locked();
      base::write_all(fd.get(), buffer_);
      release_storage(buffer_);
      forget_unhashed(unhashed_);
    }
  }
  file_length_ = detail::file_size(fd.get()).value_or(0);
  std::int64_t first = kUnset;
  if (auto head = detail::read_prefix(fd.get(), 4096)) {
    if (auto time = detail::header_time(*head)) {
      if (time->kind == detail::RecordTime::Kind::integer) first = time->ticks;
      // A float creation time counts as the earliest possible moment.
      if (time->kind == detail::RecordTime::Kind::floating) {
        first = std::numeric_limits<std::int64_t>::min();
      }
    }
  }
  first_record_time_ = first;
  rotation_age_ = draw_age(kTicks48h);
  fd_ = fd.release();
}

void LogSink::close_file_locked() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void LogSink::trim_locked() {
  std::int64_t now = now_ticks();
  std::int64_t first = first_record_time_.load();
  // The age test saturates: a float time (the smallest value) means "trim now".
  bool due = file_length_.load() > kTrimAbove ||
             (first != kUnset && saturating_sub(now, first) > rotation_age_);
  if (!due) return;
  auto path = file_path();
  if (!path) return;
  base::UniqueFd file = detail::open_private_file(*path, O_RDWR | O_CREAT);
  if (!file) return;
  // Closing `file` releases the advisory lock on every way out.
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;
  auto data = detail::read_whole(file.get());
  if (!data) return;
  detail::TrimPlan plan{data->size(), kUnset};
  const std::int64_t cutoff = saturating_sub(now, draw_age(kTicks24h));
  if (!data->empty()) {
    std::uint64_t floor = data->size() > kTrimKeep ? data->size() - kTrimKeep : 0;
    plan = detail::plan_trim(*data, floor, cutoff);
  }
  // This run's first records stay in front of the tail when the tail would lose them.
  base::ByteView head;
  const std::size_t run_start = static_cast<std::size_t>(run_start_.value_or(data->size()));
  if (plan.keep_from > run_start && run_start < data->size()) {
    const std::size_t end = detail::head_end(*data, run_start, kRunHeadKeep, cutoff);
    head = base::ByteView(*data).subspan(run_start, end - run_start);
    if (plan.keep_from < end) plan = detail::plan_trim(*data, end, cutoff);
  }
  base::ByteView kept = base::ByteView(*data).subspan(plan.keep_from);
  // The head and the tail are written over the start and the file then cut, so a
  // writer that dies halfway leaves whole records the reader can still find.
  if (!head.empty() && !detail::pwrite_all(file.get(), head, 0)) return;
  if (!detail::pwrite_all(file.get(), kept, head.size())) return;
  if (::ftruncate(file.get(), static_cast<off_t>(head.size() + kept.size())) != 0) return;
  run_start_ = head.empty() ? run_start - std::min(run_start, plan.keep_from) : 0;
  base::UniqueFd reopened = detail::open_private_file(*path, O_RDWR | O_APPEND | O_CREAT);
  if (!reopened) return;
  close_file_locked();
  fd_ = reopened.release();
  file_length_ = head.size() + kept.size();
  first_record_time_ = plan.first_time;
  rotation_age_ = draw_age(kTicks48h);
}

void LogSink::set_hard_until(std::int64_t until) noexcept {
  std::int64_t previous = hard_until_.exchange(until);
  if (until > previous) flush();
}

void LogSink::clear() noexcept {
  try {
    {
      Guard write(write_mu_, clock_);
      if (write) {
        if (auto path = file_path()) ::unlink(path->c_str());
        close_file_locked();
        file_length_ = 0;
        run_start_.reset();
        first_record_time_ = kUnset;
      }
    }
    Guard buf(buffer_mu_, clock_);
    if (buf) {
      release_storage(buffer_);
      forget_unhashed(unhashed_);
    }
  } catch (...) {
  }
}

std::uint64_t LogSink::size() noexcept {
  std::uint64_t buffered = 0;
  {
    Guard buf(buffer_mu_, clock_);
    if (buf) buffered = buffer_.size() + in_flight_.load();
  }
  return buffered + file_length_.load();
}

std::size_t LogSink::buffered_bytes() noexcept {
  Guard buf(buffer_mu_, clock_);
  return buf ? buffer_.size() : 0;
}

std::int64_t LogSink::rotation_age() noexcept {
  Guard write(write_mu_, clock_);
  return write ? rotation_age_ : 0;
}

LogSink& log_sink() {
  // Never destroyed: records may still arrive from static destructors.
  static LogSink* sink = new LogSink(base::system_clock(), [] { return log_dir(); });
  return *sink;
}

void flush_periodically(LogSink& sink, std::chrono::nanoseconds period, const std::function<bool()>& stop) {
  while (!stop()) {
    sink.clock().sleep_for(period);
    sink.flush_if_due();
  }
}

void start_log_flusher() noexcept {
  static std::once_flag once;
  try {
    std::call_once(once, [] {
      // Runs until the process ends; the sink it flushes is never destroyed.
      base::spawn_named("log-flush", [] {
        flush_periodically(log_sink(), LogSink::kFlushPeriod, [] { return false; });
      }).detach();
      log_sink().defer_trims();
    });
  } catch (...) {
    // Without the thread, batches still reach the file by size, by age or at exit.
  }
}

}  // namespace logging
