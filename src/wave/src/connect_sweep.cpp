/*
 * Builds a one-second rising sine sweep, plays it through the bridge when a call's audio connects,
 * and collects microphone frames from the first one heard. Captured samples are placed by frame
 * position rather than arrival order. Passing the listening limit ends the attempt, and a later
 * mic-up event can then start one more.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "qorvat/wave/audio_bridge.hpp"
#include "qorvat/wave/connect_sweep.hpp"

namespace qorvat::wave {
namespace {

// sin(k · (2000^(n/48000) − 1)) at 11585 (about −9 dBFS): the phase of a sine
// whose frequency rises exponentially from 10 Hz to 20 kHz over one second.
std::array<std::int16_t, kConnectSweepSamples> build_sweep() {
  std::array<std::int16_t, kConnectSweepSamples> out{};
  for (std::size_t n = 0; n < out.size(); ++n) {
    const double t = static_cast<double>(n) / 48000.0;
    const double v = 11585.0 * std::sin(8.266367501258683 * 0.9999869818954982 * (std::pow(2000.0, t) - 1.0));
    out[n] = static_cast<std::int16_t>(std::clamp(std::round(v), -32768.0, 32767.0));
  }
  return out;
}

}  // namespace

std::span<const std::int16_t, kConnectSweepSamples> connect_sweep() {
  // Built on the first call and kept for the life of the program, so the returned span stays
  // valid.
  static const std::array<std::int16_t, kConnectSweepSamples> table = build_sweep();
  return table;
}

}  // namespace qorvat::wave

namespace qorvat::wave {

void SweepListener::listen_afresh() {
  failed_ = false;
  start_.reset();
  samples_.clear();
}

void SweepListener::start(AudioBridge& bridge) {
  bridge.start_connect_sweep(connect_sweep());
  listen_afresh();
  armed_ = true;
}

void SweepListener::on_frame(const CaptureFrame& frame, WaveLog& log) {
  if (failed_) return;
  if (!start_) start_ = frame.position;
  if (frame.position < *start_) return;
  const std::int64_t offset = frame.position - *start_;
  // Tested before the resize, so a far jump in position cannot force a huge allocation.
  const bool past = offset > static_cast<std::int64_t>(kSweepListenSamples);
  if (!past) {
    const std::size_t at = static_cast<std::size_t>(offset);
    // Growth fills with zeros, so skipped positions read as silence.
    if (samples_.size() < at + kFrameSamples) samples_.resize(at + kFrameSamples, 0);
    for (std::size_t i = 0; i < kFrameSamples; ++i) samples_[at + i] = static_cast<std::int16_t>(frame.samples[i] >> 8);
  }
  if (past || samples_.size() > kSweepListenSamples) {
    log.line("WAVE: sweep — the sweep never reached the speaker; no measurement");
    samples_ = {};
    failed_ = true;
  }
}

void SweepListener::restart(AudioBridge& bridge) { start(bridge); }

void SweepListener::check_mic_up(AudioBridge& bridge, WaveLog& log) {
  // The mic-up event is taken first, so it is used up even when no retry follows. Clearing armed_
  // below allows one retry per start().
  if (!bridge.take_mic_up() || !failed_ || !armed_) return;
  log.line("WAVE: sweep — again, now that the mic is up");
  bridge.start_connect_sweep(connect_sweep());
  listen_afresh();
  armed_ = false;
}

}  // namespace qorvat::wave
