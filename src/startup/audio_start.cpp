/*
 * Ties the running time of an audio device to that of the event loop. The wrapped factory starts
 * the device once a loop exists, and the wrapping loop stops it when its run returns. The clock
 * for the device reads the process time base.
 */
#include "qorvat/startup/audio_start.hpp"

#include <utility>

#include "qorvat/network/time_base/time_base.hpp"

namespace qorvat::startup {
namespace {

class LoopWithAudio : public vimra::EventLoop {
 public:
  LoopWithAudio(std::unique_ptr<vimra::EventLoop> inner, std::shared_ptr<platform::audio::AudioDevice> audio)
      : inner_(std::move(inner)), audio_(std::move(audio)) {}
  std::shared_ptr<vimra::EventLoopProxy> create_proxy() override { return inner_->create_proxy(); }
  std::expected<void, std::string> run(vimra::ShellHandler& handler) override {
    // The result is kept until the device has stopped, so a failed run stops it just as a good one
    // does.
    auto ran = inner_->run(handler);
    audio_->stop();
    return ran;
  }

 private:
  std::unique_ptr<vimra::EventLoop> inner_;
  std::shared_ptr<platform::audio::AudioDevice> audio_;
};

}  // namespace

EventLoopFactory with_audio_device(EventLoopFactory create, std::shared_ptr<platform::audio::AudioDevice> audio) {
  return [create = std::move(create),
          audio = std::move(audio)]() -> std::expected<std::unique_ptr<vimra::EventLoop>, vimra::ShellError> {
    auto loop = create();
    // Returning here keeps the device from starting when there is no loop to stop it later.
    if (!loop) return loop;
    audio->start();
    return std::make_unique<LoopWithAudio>(std::move(*loop), audio);
  };
}

platform::audio::HalClock program_hal_clock() {
  return [] { return network::process_time_base().now_ticks(); };
}

}  // namespace qorvat::startup
