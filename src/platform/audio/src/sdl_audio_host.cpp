// The SDL2 audio device. SDL converts between the device's own format and the
// one asked for (no changes allowed), so every buffer is 48 kHz mono: 16-bit
// for playback, 32-bit for capture.

#include <SDL.h>

#include <utility>

#include "qorvat/platform/audio/audio_host.hpp"

namespace qorvat::platform::audio {
namespace {

// SDL returns an empty string when no error has been set; the fallback keeps the AudioError text
// from being blank.
std::string sdl_error() {
  const char* e = SDL_GetError();
  return (e != nullptr && *e != '\0') ? e : "unknown SDL error";
}

class SdlStream : public AudioStream {
 public:
  // SdlHost passes one filled callback and one empty one. open takes the direction from which of
  // them is set, so a stream serves playback or capture, not both.
  SdlStream(PlaybackFill fill, CaptureTake take) : fill_(std::move(fill)), take_(std::move(take)) {}
  ~SdlStream() override {
    // Because closing waits, fill_ and take_ are destroyed only after the last callback has
    // returned. An id of 0 means open failed or was not called, and there is nothing to close.
    if (id_ != 0) SDL_CloseAudioDevice(id_);  // waits for a callback under way
  }
  std::size_t buffer_samples() const override { return buffer_; }
  // SDL reports a device as stopped once it has gone, while a merely paused one has a status of
  // its own. A stream that never opened counts as lost too.
  bool lost() const override { return id_ == 0 || SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED; }

  std::expected<void, AudioError> open(const std::string& name) {
    const bool capture = static_cast<bool>(take_);
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = capture ? AUDIO_S32SYS : AUDIO_S16SYS;
    want.channels = 1;
    // The SDL field is 16 bits wide, so kDeviceBuffer must not exceed 65535.
    want.samples = static_cast<Uint16>(kDeviceBuffer);
    want.callback = capture ? &SdlStream::on_capture : &SdlStream::on_playback;
    // SDL keeps this raw pointer for its callbacks, so the object must stay at one address while
    // the device is open; SdlHost keeps it on the heap for that.
    want.userdata = this;
    SDL_AudioSpec have{};
    // A null name asks SDL for the default device, which is what an empty name stands for here.
    // The last argument, 0, forbids changes to the requested format.
    id_ = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), capture ? 1 : 0, &want, &have, 0);
    if (id_ == 0) return std::unexpected(AudioError{AudioError::Kind::no_device, sdl_error()});
    buffer_ = have.samples;
    // SDL opens devices paused. Starting only now means id_ and buffer_ are set before the first
    // callback can run.
    SDL_PauseAudioDevice(id_, 0);
    return {};
  }

 private:
  // SDL gives the length in bytes: 960 bytes are 480 samples of 16 bits here, but 240 samples of
  // 32 bits in on_capture.
  static void on_playback(void* self, Uint8* stream, int len) {
    auto* s = static_cast<SdlStream*>(self);
    s->fill_(std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(stream),
                                     static_cast<std::size_t>(len) / sizeof(std::int16_t)));
  }
  static void on_capture(void* self, Uint8* stream, int len) {
    auto* s = static_cast<SdlStream*>(self);
    s->take_(std::span<const std::int32_t>(reinterpret_cast<const std::int32_t*>(stream),
                                           static_cast<std::size_t>(len) / sizeof(std::int32_t)));
  }

  PlaybackFill fill_;
  CaptureTake take_;
  SDL_AudioDeviceID id_ = 0;
  std::size_t buffer_ = kDeviceBuffer;
};

// An SDL thread: SDL frees what it keeps per thread (its error text) when one
// of its own threads ends, and only then.
class SdlThread : public HostThread {
 public:
  explicit SdlThread(std::function<void()> body) : body_(std::move(body)) {}
  // The thread runs body_ through a pointer to this object, so it has to end before the members go
  // away.
  ~SdlThread() override { join(); }
  bool start(const std::string& name) {
    thread_ = SDL_CreateThread(&SdlThread::run, name.c_str(), this);
    return thread_ != nullptr;
  }
  // Clearing the handle makes a second call harmless, such as an explicit join followed by the
  // destructor; SDL_WaitThread frees the thread and must not see it twice.
  void join() override {
    if (thread_ != nullptr) SDL_WaitThread(thread_, nullptr);
    thread_ = nullptr;
  }

 private:
  static int run(void* self) {
    static_cast<SdlThread*>(self)->body_();
    return 0;
  }
  std::function<void()> body_;
  SDL_Thread* thread_ = nullptr;
};

// Each instance stands for one successful SDL_InitSubSystem in open_sdl_audio_host and gives it
// back when destroyed. Streams should be destroyed first, because shutting the audio subsystem
// down closes its devices.
class SdlHost : public AudioHost {
 public:
  ~SdlHost() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

  std::unique_ptr<HostThread> spawn(std::string name, std::function<void()> body) override {
    auto thread = std::make_unique<SdlThread>(std::move(body));
    // Null tells the caller that no thread was made and that body will not run.
    if (!thread->start(name)) return nullptr;
    return thread;
  }

  std::string driver() const override {
    const char* d = SDL_GetCurrentAudioDriver();
    return d != nullptr ? d : "";
  }
  std::vector<std::string> device_names(Direction direction) override {
    const int capture = direction == Direction::input ? 1 : 0;
    std::vector<std::string> out;
    // SDL may answer -1 when it cannot list devices; the loop then does not run and the list is
    // empty.
    const int n = SDL_GetNumAudioDevices(capture);
    for (int i = 0; i < n; ++i) {
      if (const char* name = SDL_GetAudioDeviceName(i, capture)) out.emplace_back(name);
    }
    return out;
  }
  std::optional<std::string> default_device(Direction direction) override {
    char* name = nullptr;
    SDL_AudioSpec spec{};
    // Drivers that cannot tell their default return nonzero, and the name may also be null; both
    // become nullopt.
    if (SDL_GetDefaultAudioInfo(&name, &spec, direction == Direction::input ? 1 : 0) != 0 || name == nullptr) {
      return std::nullopt;
    }
    std::string out = name;
    // SDL allocated the name for the caller, so it is freed once copied.
    SDL_free(name);
    return out;
  }
  std::expected<std::unique_ptr<AudioStream>, AudioError> open_playback(const std::string& name,
                                                                       PlaybackFill fill) override {
    auto stream = std::make_unique<SdlStream>(std::move(fill), CaptureTake{});
    // On failure the stream is destroyed here with id_ still 0, so its destructor closes nothing.
    if (auto opened = stream->open(name); !opened) return std::unexpected(opened.error());
    return stream;
  }
  std::expected<std::unique_ptr<AudioStream>, AudioError> open_capture(const std::string& name,
                                                                      CaptureTake take) override {
    auto stream = std::make_unique<SdlStream>(PlaybackFill{}, std::move(take));
    if (auto opened = stream->open(name); !opened) return std::unexpected(opened.error());
    return stream;
  }
};

}  // namespace

std::expected<std::unique_ptr<AudioHost>, AudioError> open_sdl_audio_host() {
  // No SdlHost exists after a failed start, so SDL_QuitSubSystem is not called for an
  // initialisation that did not succeed.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return std::unexpected(AudioError{AudioError::Kind::no_driver, sdl_error()});
  }
  return std::make_unique<SdlHost>();
}

}  // namespace qorvat::platform::audio
