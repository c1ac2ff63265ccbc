#pragma once
// The audio device side of the audio bridge: one playback and one capture
// stream of an AudioHost, filling and draining the bridge.
//
// Playback plays the bridge's render frames in position order from the first
// queued frame once the jitter target's count is queued, raises the playout
// floor behind what it played, counts a buffer with a gap as one underrun and
// fills the gap with zeros, waits for the jitter target again once the queue
// runs dry, mixes the sweep samples in, ducks the far voice on the mic level,
// applies the route's volume and reports its output latency. Played frames go
// to the render log. The bridge's restart flag starts the playout and the duck
// afresh.
//
// Capture hands the bridge chunks of 240 samples (24-bit, in 32-bit words)
// stamped with the HAL clock and the running sample counter, and raises mic up
// on the first chunk that is not silent.
//
// open, poll and close run on one thread (the device thread); the callbacks
// run on the host's threads.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qorvat/platform/audio/audio_host.hpp"
#include "qorvat/wave/audio_bridge.hpp"

namespace qorvat::platform::audio {

// The HAL clock: OrvenTime ticks now.
using HalClock = std::function<std::int64_t()>;

inline constexpr std::int64_t kTicksPerSecond = 1'420'407'826;

// The speaker duck: at or under the quiet level the far voice plays whole; at
// or over the loud level it plays at the deepest gain; between, the gain falls
// in a straight line. It falls at once and rises by the release step a buffer
// (back from the deepest in about 190 ms). After a restart the duck holds off
// for 40 buffers (200 ms), so the connect sweep's own echo does not duck the
// first far frames.
inline constexpr std::int64_t kDuckQuiet = 300;
inline constexpr std::int64_t kDuckLoud = 3'000;
inline constexpr float kDuckDeepest = 0.25f;
inline constexpr float kDuckRelease = 0.02f;
inline constexpr int kDuckHoldoff = 40;
// The gain the duck aims at for a mic level.
float duck_target(std::int64_t mic_level);

// A route's volume (0 to 100, percent) as a software gain; 100 without one.
inline constexpr std::int32_t kFullVolume = 100;
float volume_gain(std::optional<std::int32_t> volume);

class AudioSession {
 public:
  AudioSession(std::shared_ptr<wave::AudioBridge> bridge, AudioHost& host, HalClock clock);
  ~AudioSession();
  AudioSession(const AudioSession&) = delete;
  AudioSession& operator=(const AudioSession&) = delete;

  // Opens playback on the wanted output route (the preferred route when it is
  // there, else the system's default, else the first device) and capture on
  // the default input. Fails only when neither opens; the route texts of what
  // did not open stay empty.
  std::expected<void, AudioError> open();
  // Follows the preferred route, the device lists and lost devices (reopening
  // as needed), tries again every 5 s to open what is closed while its
  // direction lists a device (a failure is logged once), and takes the
  // route's volume.
  void poll();
  // Closes both streams and empties the route texts.
  void close();

  bool playback_open() const { return playback_ != nullptr; }
  bool capture_open() const { return capture_ != nullptr; }
  // The output route playback runs on (empty: the default device, unnamed).
  const std::string& output_route() const { return output_; }

 private:
  struct Playout {
    std::optional<std::int64_t> cursor;  // the next position to play; none: waiting for frames
    std::int64_t written = 0;            // samples written to the device since the stream opened
    float duck = 1.0f;
    int holdoff = 0;
    std::vector<std::int16_t> voice, sweep;
    std::vector<wave::RenderFrame> played;
    std::vector<wave::RenderLogRecord> log;
  };
  struct Capture {
    std::vector<std::int32_t> pending;  // the chunk being filled
    std::int64_t counter = 0;           // samples captured since the stream opened
    bool heard = false;                 // a chunk that was not silent came
  };

  std::string wanted_output();
  std::string wanted_input();
  bool open_playback(const std::string& name);
  bool open_capture(const std::string& name);
  void on_playback(std::span<std::int16_t> out);
  void on_capture(std::span<const std::int32_t> in);
  void take_volume();

  std::shared_ptr<wave::AudioBridge> bridge_;
  AudioHost& host_;
  HalClock clock_;

  std::unique_ptr<AudioStream> playback_;
  std::unique_ptr<AudioStream> capture_;
  std::string output_, input_;
  std::optional<std::string> reported_;  // the last route reported to the settings
  std::uint64_t preferences_seen_ = 0;
  std::atomic<float> volume_{1.0f};
  std::atomic<std::size_t> buffer_samples_{kDeviceBuffer};
  int closed_polls_ = 0;
  int list_polls_ = 0;
  bool output_failed_ = false;  // a failed open was logged; the next ones are not
  bool input_failed_ = false;
  std::optional<AudioError> last_error_;

  Playout playout_;  // the playback callback's alone while a stream is open
  Capture capture_state_;  // the capture callback's alone while a stream is open
};

}  // namespace qorvat::platform::audio
