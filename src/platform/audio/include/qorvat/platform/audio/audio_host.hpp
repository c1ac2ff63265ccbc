#pragma once
// The audio device as the device side sees it: named output and input
// devices, and streams of 48 kHz mono in buffers of 240 samples whose
// callbacks run on the device's own threads. The SDL2 form is the program's;
// FakeAudioHost (fake_audio_host.hpp) is the double tests drive by hand.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qorvat::platform::audio {

inline constexpr int kDeviceRate = 48'000;
inline constexpr std::size_t kDeviceBuffer = 240;

struct AudioError {
  enum class Kind {
    no_driver,    // no audio driver could start
    no_device,    // the driver runs but the device would not open
  };
  Kind kind = Kind::no_device;
  std::string text;  // for the log
};

enum class Direction { output, input };

// Fills a playback buffer of 16-bit samples.
using PlaybackFill = std::function<void(std::span<std::int16_t>)>;
// Takes a captured buffer of 32-bit samples (full scale at the 32-bit range).
using CaptureTake = std::function<void(std::span<const std::int32_t>)>;

// An open stream; destroying it closes it, and no callback runs after that.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  // The samples of one device buffer, as the device opened.
  virtual std::size_t buffer_samples() const = 0;
  // The device went away (unplugged): the stream delivers nothing more.
  virtual bool lost() const = 0;
};

// A thread a host started; join() waits for its end.
class HostThread {
 public:
  virtual ~HostThread() = default;
  virtual void join() = 0;
};

class AudioHost {
 public:
  virtual ~AudioHost() = default;
  // Runs `body` on a new thread named `name`, of a kind the host's own calls
  // are at home on; null when no thread could start.
  virtual std::unique_ptr<HostThread> spawn(std::string name, std::function<void()> body);
  // The driver's name, for the log.
  virtual std::string driver() const = 0;
  virtual std::vector<std::string> device_names(Direction direction) = 0;
  // The name of the system's default device, when the driver tells it.
  virtual std::optional<std::string> default_device(Direction direction) = 0;
  // Opens and starts a stream on the device `name` (empty: the default).
  virtual std::expected<std::unique_ptr<AudioStream>, AudioError> open_playback(const std::string& name,
                                                                               PlaybackFill fill) = 0;
  virtual std::expected<std::unique_ptr<AudioStream>, AudioError> open_capture(const std::string& name,
                                                                              CaptureTake take) = 0;
};

// SDL2's audio subsystem, started on the calling thread (SDL_AUDIODRIVER picks
// the driver; tests use "dummy"). The host must outlive its streams.
std::expected<std::unique_ptr<AudioHost>, AudioError> open_sdl_audio_host();

}  // namespace qorvat::platform::audio
