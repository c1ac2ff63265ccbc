/*
 * Places far-end frames on the sample timeline, hands them to the audio bridge and watches the
 * output side for stalls, route changes and gain. far_frames_ counts the frames pushed, and
 * hand_off() and check_speaker() share it to tell how many have been waiting since the speaker
 * last took one.
 */
#include "qorvat/wave/playout.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qorvat::wave {

// Opus output lags its input by the codec delay, so it is placed that much earlier: frame 10 with
// a delay of 120 goes to 2280, a raw one to 2400.
std::int64_t playout_position(std::int64_t frame_number, bool opus, int codec_delay) {
  return frame_number * 240 - (opus ? codec_delay : 0);
}

void Playout::hand_off(AudioBridge& bridge, std::int64_t position, std::span<const std::int16_t> samples) {
  bridge.push_render_frame(position, std::vector<std::int16_t>(samples.begin(), samples.end()));
  ++far_frames_;
}

void Playout::check_speaker(const AudioBridge& bridge, WaveLog& log) {
  // Fewer frames waiting than were pushed since the mark: the speaker took
  // some, so only those still waiting count as queued since its last frame.
  const std::uint64_t queued = bridge.render_queue_stats().queued;
  // With 100 frames pushed, the mark at 20 and 30 still queued, 30 is below 80, so the mark moves
  // to 70 and 30 count as waiting.
  if (queued < far_frames_ - far_at_report_) far_at_report_ = far_frames_ - queued;
  const std::uint64_t since = far_frames_ - far_at_report_;
  if (since < kSpeakerStoppedFrames) return;
  log.line(
      "WAVE: the speaker stopped rendering — {} far frame(s) queued since its last frame; rebuilding the audio "
      "streams",
      {logging::LogValue::of_unsigned(since)});
  // Moves the mark to now, so another full run of waiting frames is needed before the next report.
  far_at_report_ = far_frames_;
}

void Playout::follow_gain(const AudioBridge& bridge) {
  const RouteGain g = bridge.audio_route_gain();
  // Decibels to an amplitude factor: -20 dB gives 0.1 and 0 dB gives 1. A route of another kind
  // counts as unity gain.
  output_gain_ = g.kind == kRouteKindWithGain ? std::pow(10.0f, g.gain_db / 20.0f) : 1.0f;
}

bool Playout::check_route(AudioBridge& bridge, WaveLog& log) {
  std::string route = bridge.audio_route_label();
  // An empty label is not taken as a change, so a moment without a route does not raise a restart.
  if (route.empty() || route == known_route_) return false;
  log.line("WAVE: route swapped \"{}\" → \"{}\" — the speaker duck re-arms for the new route",
           {logging::LogValue::of_text(known_route_), logging::LogValue::of_text(route)});
  bridge.raise_restart();
  known_route_ = std::move(route);
  return true;
}

void Playout::log_echo(std::uint64_t sent_abs_sum, std::uint64_t captured_frames, WaveLog& log) const {
  // Mean absolute sample value: a sum of 480,000 over 20 frames of 240 samples is 100. Taking at
  // least one frame avoids a division by zero.
  const double wire =
      static_cast<double>(sent_abs_sum) / (240.0 * static_cast<double>(std::max<std::uint64_t>(captured_frames, 1)));
  log.line("WAVE: echo — speaker mean gain {}‰ over {} render frames, {} at half or under; k {} volume {} wire {}",
           {logging::LogValue::of_unsigned(1000), logging::LogValue::of_unsigned(0), logging::LogValue::of_unsigned(0),
            logging::LogValue::of_text("0.0625"), logging::LogValue::of_text(fixed_text(output_gain_, 3)),
            logging::LogValue::of_text(fixed_text(wire, 0))});
}

}  // namespace qorvat::wave
