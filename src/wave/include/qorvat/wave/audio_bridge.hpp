#pragma once
// The audio bridge: the one exchange between the call engine thread, the UI
// thread and the audio device side's capture and playback callbacks. Sound is
// 48 kHz mono; a frame is 240 samples (5 ms).
//
// Every field group has its own lock, taken alone and only for its copy or
// insert; no operation holds two. Counters, the jitter target, the playout
// floor and the flags are atomics read without a lock. Without a device side
// every device-side field keeps its initial value: empty route texts, route
// kind 0, no microphone sensitivity and no capture chunks.
//
// The engine: push_render_frame, clear_render_frames, render_queue_stats,
// update_jitter_target, clear_render_log, start_connect_sweep,
// take_capture_chunks, update_mic_level, take_output_latency, the route reads,
// add_clock_step, raise_restart and take_mic_up. The UI thread:
// set_preferred_route, set_route_volumes, take_ui_audio_events. The device
// side: the operations under "Device side" below.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qorvat/wave/audio_pending.hpp"
#include "qorvat/wave/audio_route.hpp"

namespace qorvat::wave {

inline constexpr std::size_t kFrameSamples = 240;
inline constexpr std::int64_t kSampleRate = 48'000;
// The render queue holds at most 20 s of frames: without a device side to play
// them the engine's frames would pile up without end. Past it the oldest frame
// is dropped and counted late.
inline constexpr std::size_t kRenderQueueCap = 4'000;
// The capture queue holds at most 2 s of chunks while no engine takes them;
// past it the oldest chunk is dropped and counted.
inline constexpr std::size_t kCaptureQueueCap = 400;
// The render log keeps the last 2 s of played frames; older records are freed.
inline constexpr std::size_t kRenderLogCap = 400;
inline constexpr std::uint64_t kJitterTargetMax = 24;

// A decoded frame for playback: `position` is the sample index of its first
// sample on the playout timeline (it may be negative); it covers the positions
// from there up to, not including, position + samples.size().
struct RenderFrame {
  std::int64_t position = 0;
  std::vector<std::int16_t> samples;
};

// A captured chunk: `hal_time` is the OrvenTime tick count of the moment its
// first sample was captured, `frame_position` the device's running sample
// counter at that sample. Each word holds one 24-bit signed sample in its low
// three bytes, sign-extended; bits 8 to 23 are its 16-bit sample.
struct CaptureChunk {
  std::int64_t hal_time = 0;
  std::int64_t frame_position = 0;
  std::vector<std::int32_t> samples;
};

// One frame the playback side played: its samples and three words (the
// frame's position, the device's output sample counter at which the frame's
// first sample was written, the HAL time of that write).
struct RenderLogRecord {
  std::vector<std::int16_t> samples;
  std::array<std::int64_t, 3> words{};
};

struct RenderQueueStats {
  std::uint64_t jitter_target = 1;
  std::uint64_t queued = 0;
  std::uint64_t underruns = 0;
  std::uint64_t late = 0;
  friend bool operator==(const RenderQueueStats&, const RenderQueueStats&) = default;
};

// The outcomes of the last 256 accounted windows, one bit each (set: lost).
using LossRing = std::array<std::uint64_t, 4>;

// The output latency reports since the last take: their count and their sum
// in samples at 48 kHz.
struct OutputLatency {
  std::int64_t count = 0;
  std::int64_t sum = 0;
};

// The connect sweep: 48,000 samples (one second) rising exponentially from
// 10 Hz to 20 kHz at about -9 dBFS, built on first use and kept.
inline constexpr std::size_t kConnectSweepSamples = 48'000;
std::span<const std::int16_t, kConnectSweepSamples> connect_sweep();

// What one playback pull found: how many of the asked samples a frame covered
// and how many frames stay queued after it.
struct RenderPull {
  std::size_t covered = 0;
  std::size_t queued = 0;
};

class AudioBridge {
 public:
  AudioBridge() = default;
  AudioBridge(const AudioBridge&) = delete;
  AudioBridge& operator=(const AudioBridge&) = delete;

  // Queues a frame in position order. A frame ending at or below the playout
  // floor is not queued and counts late (unless a restart is pending); a frame at a position already queued
  // is dropped without counting. At the cap the oldest frame goes, counted late.
  void push_render_frame(std::int64_t position, std::vector<std::int16_t> samples);
  // Drops every queued frame (the engine calls it at its start and its end).
  void clear_render_frames();
  RenderQueueStats render_queue_stats() const;
  // The loss-driven jitter controller: records `lost` in the caller's ring at
  // `cursor` (advanced, wrapping), moves the caller's integrator, publishes
  // and returns the target in frames (max(floor, 1) to 24). A floor above 24
  // is a broken invariant and ends the process.
  std::uint64_t update_jitter_target(LossRing& ring, std::uint8_t& cursor, float& integrator, bool lost,
                                     std::uint64_t floor);
  std::uint64_t jitter_target() const { return jitter_target_.load(std::memory_order_relaxed); }

  void clear_render_log();
  std::size_t render_log_size() const;
  // Replaces what is left of any earlier sweep with `samples`, from the first.
  void start_connect_sweep(std::span<const std::int16_t> samples);
  std::size_t sweep_samples_left() const;
  // Every queued capture chunk, in arrival order; the queue is left empty.
  std::vector<CaptureChunk> take_capture_chunks();

  std::string audio_route_label() const { return route_.label(); }
  std::string audio_input_label() const { return route_.input_label(); }
  RouteGain audio_route_gain() const { return route_.gain(); }
  std::optional<float> mic_sensitivity() const { return route_.mic_sensitivity(); }

  // The mic level rule over one captured frame: with m its mean absolute
  // sample, the level moves halfway up toward m, or an eighth of the way down.
  std::int64_t update_mic_level(std::span<const std::int16_t> frame);
  std::int64_t mic_level() const { return mic_level_.load(std::memory_order_relaxed); }
  // Both output latency counters, zeroed.
  OutputLatency take_output_latency();
  void add_clock_step() { clock_steps_.fetch_add(1, std::memory_order_relaxed); }
  std::uint64_t clock_steps() const { return clock_steps_.load(std::memory_order_relaxed); }
  // The engine asks the playback side to start its playout and duck afresh.
  void raise_restart() { restart_.store(true); }
  // Whether the microphone came up since the last take; clears it.
  bool take_mic_up() { return mic_up_.exchange(false); }

  void set_preferred_route(std::string route);
  void set_route_volumes(std::map<std::string, std::int32_t> volumes);
  // The route report (left empty) and the volume reports (left empty).
  AudioPending take_ui_audio_events() { return reports_.take(); }

  // Device side.
  // The queued samples at positions [start, start + out.size()) are copied to
  // `out` (zeros where no frame covers); every frame that ends within the range
  // is moved to `played` (one that ended before `start` counts late instead).
  RenderPull pull_render(std::int64_t start, std::span<std::int16_t> out, std::vector<RenderFrame>& played);
  // The first queued frame's position, once at least `min_queued` frames are queued.
  std::optional<std::int64_t> render_start(std::size_t min_queued) const;
  void set_playout_floor(std::int64_t floor) { playout_floor_.store(floor, std::memory_order_relaxed); }
  std::int64_t playout_floor() const { return playout_floor_.load(std::memory_order_relaxed); }
  void add_underrun() { underruns_.fetch_add(1, std::memory_order_relaxed); }
  // Appends the records (the list is left empty); past the cap the oldest go.
  void append_render_log(std::vector<RenderLogRecord>& records);
  // Copies up to out.size() sweep samples to `out`, oldest first; how many.
  std::size_t take_sweep(std::span<std::int16_t> out);
  // Queues a chunk; at the cap the oldest is dropped and counted.
  void push_capture_chunk(CaptureChunk chunk);
  std::uint64_t capture_dropped() const { return capture_dropped_.load(std::memory_order_relaxed); }
  void add_output_latency(std::int64_t samples);
  bool take_restart() { return restart_.exchange(false); }
  void raise_mic_up() { mic_up_.store(true); }
  std::optional<std::string> preferred_route() const;
  // The volume set for `route`, when one is.
  std::optional<std::int32_t> route_volume(const std::string& route) const;
  // Rises at every set_preferred_route and set_route_volumes, so the device
  // side sees a change without copying.
  std::uint64_t preferences_changed() const { return preferences_.load(); }

  // The route facts and the reports, as the device side writes them and the
  // rest of the program reads them.
  AudioRoute& route() { return route_; }
  const AudioRoute& route() const { return route_; }
  AudioPendingSlots& reports() { return reports_; }

 private:
  mutable std::mutex render_mu_;  // lock A
  std::deque<RenderFrame> render_;
  std::atomic<std::uint64_t> late_{0};
  std::atomic<std::uint64_t> underruns_{0};
  std::atomic<std::int64_t> playout_floor_{std::numeric_limits<std::int64_t>::min()};
  std::atomic<std::uint64_t> jitter_target_{1};

  mutable std::mutex log_mu_;  // lock B
  std::deque<RenderLogRecord> render_log_;

  std::mutex capture_mu_;  // lock C
  std::vector<CaptureChunk> capture_;
  std::atomic<std::uint64_t> capture_dropped_{0};

  mutable std::mutex sweep_mu_;  // lock D
  std::deque<std::int16_t> sweep_;

  AudioRoute route_;  // locks E to H

  std::atomic<std::int64_t> latency_count_{0};
  std::atomic<std::int64_t> latency_sum_{0};
  std::atomic<std::uint64_t> clock_steps_{0};
  std::atomic<bool> restart_{false};
  std::atomic<bool> mic_up_{false};
  std::atomic<std::int64_t> mic_level_{0};

  mutable std::mutex preferred_mu_;  // lock I
  std::optional<std::string> preferred_;
  mutable std::mutex volumes_mu_;  // lock J
  std::map<std::string, std::int32_t> volumes_;
  std::atomic<std::uint64_t> preferences_{0};

  AudioPendingSlots reports_;  // locks K and L
};

}  // namespace qorvat::wave
