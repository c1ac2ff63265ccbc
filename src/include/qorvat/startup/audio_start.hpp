#pragma once
// The audio device side beside the window: it starts once the window's event
// loop exists, so a start without a display never reaches the audio driver,
// and it stops when the loop's run ends, before the loop and its SDL session
// go. The quit path stops it itself before the process ends.

#include <memory>

#include "qorvat/platform/audio/audio_device.hpp"
#include "qorvat/startup/event_loop.hpp"

namespace qorvat::startup {

// `create`, with the audio device side started after it and stopped after the loop's run.
EventLoopFactory with_audio_device(EventLoopFactory create, std::shared_ptr<platform::audio::AudioDevice> audio);

// The program's HAL clock: the time base's OrvenTime ticks.
platform::audio::HalClock program_hal_clock();

}  // namespace qorvat::startup
