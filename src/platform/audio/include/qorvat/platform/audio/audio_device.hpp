#pragma once
// The audio device side as the program runs it: start() opens the audio host
// on the calling thread, then the thread "qorvat-audio" opens the session and
// follows routes, devices and volumes every half second until stop(), which
// closes the streams and the host. Without a driver or a device the bridge
// keeps its initial values and the program runs without sound.

#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>

#include "qorvat/platform/audio/audio_host.hpp"
#include "qorvat/platform/audio/audio_session.hpp"
#include "qorvat/wave/audio_bridge.hpp"

namespace qorvat::platform::audio {

using HostFactory = std::function<std::expected<std::unique_ptr<AudioHost>, AudioError>()>;

class AudioDevice {
 public:
  AudioDevice(std::shared_ptr<wave::AudioBridge> bridge, HalClock clock, HostFactory hosts = open_sdl_audio_host);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Once; a later call does nothing. Without a host (no driver) it logs why
  // and starts no thread.
  void start();
  // Closes everything; safe to call more than once, and before start().
  void stop();
  // Waits until the first open was tried; whether the session opened (false
  // when no host could start or once stopped before that).
  bool wait_first_open();

 private:
  void run();

  std::shared_ptr<wave::AudioBridge> bridge_;
  HalClock clock_;
  HostFactory hosts_;
  std::unique_ptr<AudioHost> host_;
  std::unique_ptr<HostThread> thread_;

  std::mutex mu_;
  std::condition_variable cv_;
  bool started_ = false;
  bool stopping_ = false;
  bool tried_ = false;
  bool opened_ = false;
};

}  // namespace qorvat::platform::audio
