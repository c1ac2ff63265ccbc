/*
 * Passes audio between threads through small mutex-guarded queues and atomic counters. Render
 * frames enter in any order, are kept sorted by position and unique, and are mixed down to the
 * requested sample window by pull_render. Capture chunks, the render log and the connect sweep
 * each sit behind their own lock, so work on one does not hold up another. Bounded queues drop
 * their oldest entry when full, and discarded render and capture buffers are mostly moved out so
 * that they are freed after unlocking.
 */
#include "qorvat/wave/audio_bridge.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/fatal.hpp"

namespace qorvat::wave {
namespace {

// The end of a frame, saturated so that a position near the top of the range
// never wraps below the floor.
std::int64_t frame_end(std::int64_t position, std::size_t count) {
  // A position 10 below the maximum with a count of 480 overflows and yields the maximum, so such
  // a frame still compares as later than the floor.
  std::int64_t end = 0;
  if (__builtin_add_overflow(position, static_cast<std::int64_t>(count), &end)) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return end;
}

}  // namespace

// Inserts by position, so arrival order does not matter. A frame that ends exactly at the playout
// floor is already late, while one that ends a single sample past it is still queued.
void AudioBridge::push_render_frame(std::int64_t position, std::vector<std::int16_t> samples) {
  // While a restart waits for the playback side, the old floor means nothing:
  // the engine's new timeline may start anywhere.
  if (!restart_.load() && frame_end(position, samples.size()) <= playout_floor()) {
    late_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // Buffers dropped here are freed after the lock is released.
  RenderFrame evicted;
  {
    std::lock_guard lock(render_mu_);
    const auto at = std::lower_bound(render_.begin(), render_.end(), position,
                                     [](const RenderFrame& f, std::int64_t p) { return f.position < p; });
    // The first copy of a position wins; a duplicate is dropped without counting as late.
    if (at != render_.end() && at->position == position) return;
    render_.insert(at, RenderFrame{position, std::move(samples)});
    if (render_.size() <= kRenderQueueCap) return;
    // The lowest position goes first, which can be the frame just inserted if it is older than
    // everything queued. Either way it counts as late.
    evicted = std::move(render_.front());
    render_.pop_front();
  }
  late_.fetch_add(1, std::memory_order_relaxed);
}

void AudioBridge::clear_render_frames() {
  // Declared before the lock, so it is destroyed after it: the buffers are freed with the mutex
  // already released.
  std::deque<RenderFrame> dropped;
  std::lock_guard lock(render_mu_);
  dropped.swap(render_);
}

RenderQueueStats AudioBridge::render_queue_stats() const {
  RenderQueueStats out;
  out.jitter_target = jitter_target();
  // The counters are also bumped outside this lock, so they may lag slightly behind the queue size
  // they are reported with.
  std::lock_guard lock(render_mu_);
  out.queued = render_.size();
  out.underruns = underruns_.load(std::memory_order_relaxed);
  out.late = late_.load(std::memory_order_relaxed);
  return out;
}

// Keeps the last 256 outcomes as bits in ring, with cursor naming the bit to overwrite. The result
// is a floor plus a slow integrator plus an immediate step, both driven by the loss share. The
// caller owns ring, cursor and integrator and must hand the same ones back on each call.
std::uint64_t AudioBridge::update_jitter_target(LossRing& ring, std::uint8_t& cursor, float& integrator, bool lost,
                                                std::uint64_t floor) {
  if (floor > kJitterTargetMax) base::fatal("jitter target floor above 24 frames");
  std::uint64_t& word = ring[cursor / 64];
  const std::uint64_t bit = std::uint64_t{1} << (cursor % 64);
  word = lost ? (word | bit) : (word & ~bit);
  // The 8-bit cursor wraps from 255 to 0, which makes the ring circular without a bounds check.
  cursor = static_cast<std::uint8_t>(cursor + 1);

  int set = 0;
  for (std::uint64_t w : ring) set += std::popcount(w);
  const float p = static_cast<float>(set) / 256.0f;
  // The lower bound on p keeps log2 finite when nothing was lost. No losses give log2(512/4096) =
  // -3, one loss in 256 gives 1, and a fully lost window gives 9.
  const float step = std::log2(std::max(p, 1.0f / 4096.0f) * 512.0f);
  integrator = std::clamp(integrator + 0.01f * step, 0.0f, static_cast<float>(kJitterTargetMax));
  const float base = static_cast<float>(std::max<std::uint64_t>(floor, 1));
  // std::round rounds half away from zero.
  const float target = std::clamp(std::round(base + integrator + step), base, static_cast<float>(kJitterTargetMax));
  const auto out = static_cast<std::uint64_t>(target);
  jitter_target_.store(out, std::memory_order_relaxed);
  return out;
}

void AudioBridge::clear_render_log() {
  std::deque<RenderLogRecord> dropped;
  std::lock_guard lock(log_mu_);
  dropped.swap(render_log_);
}

std::size_t AudioBridge::render_log_size() const {
  std::lock_guard lock(log_mu_);
  return render_log_.size();
}

void AudioBridge::start_connect_sweep(std::span<const std::int16_t> samples) {
  // A new sweep replaces whatever was left of the previous one.
  std::lock_guard lock(sweep_mu_);
  sweep_.assign(samples.begin(), samples.end());
}

std::size_t AudioBridge::sweep_samples_left() const {
  std::lock_guard lock(sweep_mu_);
  return sweep_.size();
}

std::vector<CaptureChunk> AudioBridge::take_capture_chunks() {
  std::vector<CaptureChunk> out;
  std::lock_guard lock(capture_mu_);
  out.swap(capture_);
  return out;
}

std::int64_t AudioBridge::update_mic_level(std::span<const std::int16_t> frame) {
  std::int64_t sum = 0;
  for (std::int16_t s : frame) sum += std::abs(static_cast<std::int32_t>(s));
  const std::int64_t m = frame.empty() ? 0 : sum / static_cast<std::int64_t>(frame.size());
  const std::int64_t e = mic_level();
  // Rises quickly and falls slowly: from 100, a frame averaging 300 moves the level to 200, and a
  // silent frame after that only lowers it to (7 * 200) >> 3 = 175.
  const std::int64_t level = e < m ? (e + m) >> 1 : (7 * e + m) >> 3;
  mic_level_.store(level, std::memory_order_relaxed);
  return level;
}

OutputLatency AudioBridge::take_output_latency() {
  // The two exchanges are separate steps, so a concurrent add may be split over two takes; the
  // totals across takes still add up.
  return {latency_count_.exchange(0), latency_sum_.exchange(0)};
}

void AudioBridge::set_preferred_route(std::string route) {
  std::optional<std::string> old;
  {
    std::lock_guard lock(preferred_mu_);
    old = std::exchange(preferred_, std::move(route));
  }
  // Bumped after the value is stored, so a reader that notices the new count finds the new route.
  preferences_.fetch_add(1);
}

void AudioBridge::set_route_volumes(std::map<std::string, std::int32_t> volumes) {
  {
    std::lock_guard lock(volumes_mu_);
    // The old map ends up in the parameter and is freed on return, outside the lock.
    volumes_.swap(volumes);
  }
  preferences_.fetch_add(1);
}

// Fills out with silence, then copies in each queued frame that overlaps [start, end). Fully used
// frames move to played, which leaves freeing them to the caller. For start 1000 and 480 samples,
// a frame at 960 of 480 supplies its samples 40 to 479, and the next at 1440 supplies its first 40
// and stays queued, giving covered = 480.
RenderPull AudioBridge::pull_render(std::int64_t start, std::span<std::int16_t> out, std::vector<RenderFrame>& played) {
  std::fill(out.begin(), out.end(), std::int16_t{0});
  const std::int64_t end = frame_end(start, out.size());
  RenderPull pull;
  std::uint64_t stale = 0;
  {
    std::lock_guard lock(render_mu_);
    std::int64_t covered_to = start;  // frames are ascending: coverage only grows
    while (!render_.empty() && render_.front().position < end) {
      RenderFrame& f = render_.front();
      const std::int64_t f_end = frame_end(f.position, f.samples.size());
      // Ended before the window began, so it was never heard in full; it is dropped and counted as
      // late once the lock is released.
      if (f_end <= start) {
        ++stale;
        render_.pop_front();
        continue;
      }
      const std::int64_t from = std::max(f.position, start), to = std::min(f_end, end);
      std::copy(f.samples.begin() + (from - f.position), f.samples.begin() + (to - f.position),
                out.begin() + (from - start));
      if (to > covered_to) {
        // Counts only samples beyond what earlier frames covered, so overlapping frames are not
        // counted twice, though the later frame's samples overwrite the earlier ones.
        pull.covered += static_cast<std::size_t>(to - std::max(from, covered_to));
        covered_to = to;
      }
      if (f_end > end) break;  // the rest of it plays next time
      played.push_back(std::move(f));
      render_.pop_front();
    }
    pull.queued = render_.size();
  }
  if (stale > 0) late_.fetch_add(stale, std::memory_order_relaxed);
  return pull;
}

std::optional<std::int64_t> AudioBridge::render_start(std::size_t min_queued) const {
  std::lock_guard lock(render_mu_);
  // An empty queue has no front to read, so it gives nullopt even when min_queued is 0.
  if (render_.empty() || render_.size() < min_queued) return std::nullopt;
  return render_.front().position;
}

void AudioBridge::append_render_log(std::vector<RenderLogRecord>& records) {
  std::lock_guard lock(log_mu_);
  for (RenderLogRecord& r : records) render_log_.push_back(std::move(r));
  while (render_log_.size() > kRenderLogCap) render_log_.pop_front();
  // Leaves the caller's vector empty but with its capacity, ready for the next batch.
  records.clear();
}

// Hands out up to out.size() samples and removes them from the sweep. Anything in out past the
// returned count is left untouched.
std::size_t AudioBridge::take_sweep(std::span<std::int16_t> out) {
  std::lock_guard lock(sweep_mu_);
  const std::size_t n = std::min(out.size(), sweep_.size());
  std::copy_n(sweep_.begin(), n, out.begin());
  sweep_.erase(sweep_.begin(), sweep_.begin() + static_cast<std::ptrdiff_t>(n));
  return n;
}

void AudioBridge::push_capture_chunk(CaptureChunk chunk) {
  CaptureChunk evicted;
  {
    std::lock_guard lock(capture_mu_);
    capture_.push_back(std::move(chunk));
    if (capture_.size() <= kCaptureQueueCap) return;
    evicted = std::move(capture_.front());
    capture_.erase(capture_.begin());
  }
  capture_dropped_.fetch_add(1, std::memory_order_relaxed);
}

void AudioBridge::add_output_latency(std::int64_t samples) {
  latency_count_.fetch_add(1, std::memory_order_relaxed);
  latency_sum_.fetch_add(samples, std::memory_order_relaxed);
}

std::optional<std::string> AudioBridge::preferred_route() const {
  std::lock_guard lock(preferred_mu_);
  return preferred_;
}

std::optional<std::int32_t> AudioBridge::route_volume(const std::string& route) const {
  std::lock_guard lock(volumes_mu_);
  const auto at = volumes_.find(route);
  // No entry is reported as nullopt, which keeps it distinct from a stored volume of 0.
  if (at == volumes_.end()) return std::nullopt;
  return at->second;
}

}  // namespace qorvat::wave
