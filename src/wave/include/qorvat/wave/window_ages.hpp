#pragma once
// How old each media window is when it becomes playable, on the local 48 kHz
// grid of the shared time base: a short history of those ages gives the floor
// (the smallest), the high age (the top 1/256 treated as outliers) and L, the
// latency playout must cover (high age plus two windows of repair slack). A
// window far younger than the floor means the sender's names jumped ahead:
// the history restarts and the playback side re-anchors. Each window the
// cursor accounts for drives the bridge's jitter controller.

#include <cstdint>
#include <deque>
#include <optional>

#include "qorvat/wave/audio_bridge.hpp"
#include "qorvat/wave/wave_log.hpp"

namespace qorvat::wave {

// The 5 ms frame (240 samples) that holds sample `samples`, rounded down for
// negative positions too.
std::int64_t floor_frame(std::int64_t samples);

// A u32 frame number read as the frame nearest `around` (its signed 32-bit
// offset from it).
std::int64_t widen_frame(std::uint32_t frame, std::int64_t around);

class WindowAges {
 public:
  // A window completed: `window_id` names its first frame, `arrival` is when
  // the datagram that completed it came, in samples on the local grid.
  // Tests for a clock step, then enters the age; the ring's capacity follows
  // the window's tier.
  void on_completed(std::uint32_t window_id, std::int64_t arrival, std::uint8_t tier, AudioBridge& bridge,
                    WaveLog& log);
  // After the window's frames were handed on: the repair slack of its tier, and L.
  void after_frames(std::uint8_t tier);

  // One accounted window: `counted_lost` for a window the cursor gave up,
  // else lost when the speaker underran since the last step. The target's
  // floor is the window length of the tier this side sends at.
  std::uint64_t jitter_step(AudioBridge& bridge, bool counted_lost, std::uint8_t send_tier);

  std::int64_t floor() const { return floor_; }
  std::int64_t high_age() const { return high_; }
  std::optional<std::int64_t> latency() const { return l_; }
  std::int64_t repair_slack() const { return slack_; }
  std::uint32_t clock_steps() const { return clock_steps_; }
  std::size_t ages() const { return ring_.size(); }
  std::uint64_t jitter_target() const { return target_; }
  const LossRing& loss_ring() const { return loss_; }

 private:
  std::deque<std::int64_t> ring_;
  std::int64_t floor_ = 0;
  std::int64_t high_ = 0;
  std::optional<std::int64_t> l_;
  std::int64_t slack_ = 0;
  std::uint32_t clock_steps_ = 0;
  LossRing loss_{};
  std::uint8_t loss_cursor_ = 0;
  float integrator_ = 0;
  std::uint64_t target_ = 8;
  std::uint64_t last_underruns_ = 0;
};

// The figures of the latency budget line; "?" for each one absent.
struct LatencyBudget {
  std::optional<double> capture_to_send_ms;
  std::optional<std::uint32_t> min_rtt_us;  // the smallest round-trip sample
  std::int64_t high_age = 0;
  std::int64_t floor = 0;
  std::int64_t repair_slack = 0;
  std::optional<double> output_latency;  // samples, the device's latest average
};
void log_latency_budget(const LatencyBudget& budget, WaveLog& log);

}  // namespace qorvat::wave
