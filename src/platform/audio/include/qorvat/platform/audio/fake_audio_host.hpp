#pragma once
// The audio device double: its device lists and open failures are set by the
// test, and the test runs the playback and capture callbacks itself, on its
// own thread, so nothing waits for real time.

#include <memory>
#include <mutex>

#include "qorvat/platform/audio/audio_host.hpp"

namespace qorvat::platform::audio {

class FakeAudioHost : public AudioHost {
 public:
  FakeAudioHost();
  ~FakeAudioHost() override;

  std::string driver() const override { return "fake"; }
  std::vector<std::string> device_names(Direction direction) override;
  std::optional<std::string> default_device(Direction direction) override;
  std::expected<std::unique_ptr<AudioStream>, AudioError> open_playback(const std::string& name,
                                                                       PlaybackFill fill) override;
  std::expected<std::unique_ptr<AudioStream>, AudioError> open_capture(const std::string& name,
                                                                      CaptureTake take) override;

  void set_devices(Direction direction, std::vector<std::string> names);
  void set_default(Direction direction, std::optional<std::string> name);
  // The next opens in that direction fail until cleared.
  void set_open_fails(Direction direction, bool fails);
  // The open stream in that direction reports itself lost.
  void lose(Direction direction);

  // Runs the playback callback over `samples` samples; empty when no playback stream is open.
  std::vector<std::int16_t> play(std::size_t samples = kDeviceBuffer);
  // Runs the capture callback over `samples`; false when no capture stream is open.
  bool capture(std::span<const std::int32_t> samples);
  // The device the open stream in that direction was opened on; none when closed.
  std::optional<std::string> opened(Direction direction) const;
  // How many streams were opened in that direction, and how many opens were tried.
  int opens(Direction direction) const;
  int attempts(Direction direction) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qorvat::platform::audio
