#pragma once
// Where the peer's decoded audio leaves the engine: each frame goes to the
// audio bridge at its playout position (its frame number on the sender's
// grid, less the codec delay for Opus, so a frame plays under the name of
// the input it carries). Also the engine's watch on a speaker that stopped
// taking frames, the echo line, the output gain of the route, and the route
// swap that re-arms the duck and restarts the connect sweep.

#include <cstdint>
#include <span>
#include <string>

#include "qorvat/wave/audio_bridge.hpp"
#include "qorvat/wave/wave_log.hpp"

namespace qorvat::wave {

// After this many far frames queued without a report (2 s), the speaker line.
inline constexpr std::uint64_t kSpeakerStoppedFrames = 400;

// A frame's playout position: frame number × 240, less the codec delay for
// an Opus frame.
std::int64_t playout_position(std::int64_t frame_number, bool opus, int codec_delay);

class Playout {
 public:
  explicit Playout(std::string route = {}) : known_route_(std::move(route)) {}

  // One decoded frame, pushed at its position.
  void hand_off(AudioBridge& bridge, std::int64_t position, std::span<const std::int16_t> samples);
  // Once per engine pass: the speaker line when 400 or more frames were
  // queued since the speaker last took one (and since the line was last
  // written). The frames still in the bridge's queue tell what it took.
  void check_speaker(const AudioBridge& bridge, WaveLog& log);
  // Once per engine pass: 10^(gain / 20) for a route of kind 1, else 1.
  void follow_gain(const AudioBridge& bridge);
  // At most once a second: whether the route text changed to a new,
  // non-empty one. On a swap: the line, the bridge's restart flag; the
  // caller restarts the connect sweep.
  bool check_route(AudioBridge& bridge, WaveLog& log);

  // "WAVE: echo — …" with the sent audio's mean level over the whole call.
  void log_echo(std::uint64_t sent_abs_sum, std::uint64_t captured_frames, WaveLog& log) const;

  std::uint64_t far_frames() const { return far_frames_; }
  float output_gain() const { return output_gain_; }
  const std::string& known_route() const { return known_route_; }

 private:
  std::uint64_t far_frames_ = 0;
  std::uint64_t far_at_report_ = 0;
  float output_gain_ = 1.0f;
  std::string known_route_;
};

}  // namespace qorvat::wave
