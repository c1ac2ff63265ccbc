#pragma once
// The engine's side of the connect sweep: it starts the sweep when a call's
// audio connects, keeps up to 3 s of the microphone after it, replays it when
// the route changes, and once more after an unheard sweep when the
// microphone comes up. The sweep's samples and their playback are the audio
// bridge's.

#include <cstdint>
#include <optional>
#include <vector>

#include "qorvat/wave/align.hpp"
#include "qorvat/wave/audio_bridge.hpp"
#include "qorvat/wave/wave_log.hpp"

namespace qorvat::wave {

inline constexpr std::size_t kSweepListenSamples = 144'000;

class SweepListener {
 public:
  // Starts the sweep (engine start): listening, armed.
  void start(AudioBridge& bridge);
  // A named capture frame; frames before the capture's first one are ignored.
  void on_frame(const CaptureFrame& frame, WaveLog& log);
  // The route swapped: the sweep restarts from its first sample and a replay is armed.
  void restart(AudioBridge& bridge);
  // At most once a second: the bridge's mic-up notice, taken.
  void check_mic_up(AudioBridge& bridge, WaveLog& log);

  bool failed() const { return failed_; }
  bool armed() const { return armed_; }
  std::optional<std::int64_t> start_position() const { return start_; }
  const std::vector<std::int16_t>& captured() const { return samples_; }

 private:
  void listen_afresh();

  bool failed_ = false;
  bool armed_ = true;
  std::optional<std::int64_t> start_;
  std::vector<std::int16_t> samples_;
};

}  // namespace qorvat::wave
