/*
 * Chooses devices, opens their streams and moves samples between them and the bridge in two
 * callbacks bound to the session. Each open destroys the old stream first, which ends its
 * callbacks, and only then resets that direction's Playout or Capture, so these need no lock. The
 * volume and the buffer size do change while callbacks may run, and are atomics for that reason.
 * Polling compares the wanted output with the one in use and reopens on a difference, a loss or a
 * due retry.
 */
#include "qorvat/platform/audio/audio_session.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "logging/log.hpp"

namespace qorvat::platform::audio {
namespace {

using logging::LogValue;

// After this many polls with a stream closed, opening it is tried again (5 s).
constexpr int kRetryPolls = 10;
// The device lists are read at every fourth poll (2 s), or at once after a
// preference changed: a driver may probe its hardware again for them.
constexpr int kListPolls = 4;

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The device to use: `preferred` when it is listed, else the default, else the first listed.
std::string pick_device(AudioHost& host, Direction direction, const std::optional<std::string>& preferred) {
  const std::vector<std::string> names = host.device_names(direction);
  if (preferred && !preferred->empty() && contains(names, *preferred)) return *preferred;
  // A preferred device that is not listed falls through to the default. Once it is listed again, a
  // later list poll picks it and playback moves back.
  if (auto fallback = host.default_device(direction)) return *fallback;
  return names.empty() ? std::string() : names.front();
}

// Multiplying before dividing keeps the precision: at 48 kHz, 240 samples give 7,102,039 ticks.
// The product fits 64 bits for more than 6 billion samples, far above the short spans passed here.
std::int64_t samples_to_ticks(std::int64_t samples) { return samples * kTicksPerSecond / wave::kSampleRate; }

// Clamps before the cast, because converting a float outside the 16-bit range is undefined; a mix
// of 40,000 becomes 32,767.
std::int16_t saturate(float v) {
  return static_cast<std::int16_t>(std::clamp(std::round(v), -32768.0f, 32767.0f));
}

}  // namespace

// Halfway between the levels, at 1,650, the share is 1,350 / 2,700 = 0.5 and the gain 1 - 0.75 *
// 0.5 = 0.625.
float duck_target(std::int64_t mic_level) {
  if (mic_level <= kDuckQuiet) return 1.0f;
  if (mic_level >= kDuckLoud) return kDuckDeepest;
  const float share = static_cast<float>(mic_level - kDuckQuiet) / static_cast<float>(kDuckLoud - kDuckQuiet);
  return 1.0f - (1.0f - kDuckDeepest) * share;
}

// Values outside the range are clamped: 40 gives 0.4, 150 gives 1.0 and -5 gives 0.
float volume_gain(std::optional<std::int32_t> volume) {
  return static_cast<float>(std::clamp(volume.value_or(kFullVolume), 0, kFullVolume)) /
         static_cast<float>(kFullVolume);
}

AudioSession::AudioSession(std::shared_ptr<wave::AudioBridge> bridge, AudioHost& host, HalClock clock)
    : bridge_(std::move(bridge)), host_(host), clock_(std::move(clock)) {
  capture_state_.pending.reserve(wave::kFrameSamples);
  playout_.played.reserve(16);
  playout_.log.reserve(16);
}

// Members are destroyed in reverse order, so without this close the playout and capture states
// would go before the streams whose callbacks use them.
AudioSession::~AudioSession() { close(); }

std::string AudioSession::wanted_output() { return pick_device(host_, Direction::output, bridge_->preferred_route()); }
std::string AudioSession::wanted_input() { return pick_device(host_, Direction::input, std::nullopt); }

std::expected<void, AudioError> AudioSession::open() {
  // Read before the route is chosen, so a preference that changes during the opening still shows
  // as moved at the next poll.
  preferences_seen_ = bridge_->preferences_changed();
  take_volume();
  // Both results are taken before they are tested, so a failed playback does not keep capture from
  // being tried.
  const bool output = open_playback(wanted_output());
  const bool input = open_capture(wanted_input());
  if (output || input) return {};
  const AudioError error = last_error_.value_or(AudioError{AudioError::Kind::no_device, "no device"});
  logging::log_record(logging::Level::warn,
                      "AUDIO: no audio device opened ({} driver: {}) \u2014 calls have no microphone and no speaker",
                      {LogValue::of_text(host_.driver()), LogValue::of_text(error.text)});
  return std::unexpected(error);
}

bool AudioSession::open_playback(const std::string& name) {
  // The old stream must be gone before the state below is reset, since its callback uses that
  // state without a lock.
  playback_.reset();
  playout_.cursor.reset();
  playout_.written = 0;
  playout_.duck = 1.0f;
  playout_.holdoff = 0;
  playout_.played.clear();
  playout_.log.clear();
  bridge_->set_playout_floor(std::numeric_limits<std::int64_t>::min());
  auto stream = host_.open_playback(name, [this](std::span<std::int16_t> out) { on_playback(out); });
  if (!stream) {
    last_error_ = stream.error();
    if (!output_failed_) {
      logging::log_record(logging::Level::warn, "AUDIO: playback on \"{}\" did not open \u2014 {}",
                          {LogValue::of_text(name), LogValue::of_text(stream.error().text)});
    }
    output_failed_ = true;
    output_.clear();
    bridge_->route().set_label({});
    return false;
  }
  playback_ = std::move(*stream);
  output_failed_ = false;
  // The new stream may already be calling back by now, so the callback reads this atomic and never
  // playback_ itself.
  buffer_samples_.store(playback_->buffer_samples());
  const std::string old = std::exchange(output_, name);
  bridge_->route().set_label(name);
  // SDL tells neither a route kind nor a gain: kind 0, the gain does not count.
  bridge_->route().set_gain({});
  logging::log_record(logging::Level::info, "AUDIO: playback on \"{}\" ({} driver) \u2014 48 kHz mono, {} samples a buffer",
                      {LogValue::of_text(name), LogValue::of_text(host_.driver()),
                       LogValue::of_unsigned(playback_->buffer_samples())});
  // Reopening the same device reports nothing again, and the unnamed default is not reported at
  // all.
  if (!name.empty() && reported_ != name) {
    reported_ = name;
    bridge_->reports().set_route(name);
  }
  // The volume belongs to a route, so it is looked up only after output_ holds the new name.
  take_volume();
  return true;
}

bool AudioSession::open_capture(const std::string& name) {
  capture_.reset();
  capture_state_.pending.clear();
  capture_state_.counter = 0;
  capture_state_.heard = false;
  auto stream = host_.open_capture(name, [this](std::span<const std::int32_t> in) { on_capture(in); });
  if (!stream) {
    last_error_ = stream.error();
    if (!input_failed_) {
      logging::log_record(logging::Level::warn, "AUDIO: capture from \"{}\" did not open \u2014 {}",
                          {LogValue::of_text(name), LogValue::of_text(stream.error().text)});
    }
    input_failed_ = true;
    input_.clear();
    bridge_->route().set_input_label({});
    return false;
  }
  capture_ = std::move(*stream);
  input_failed_ = false;
  input_ = name;
  bridge_->route().set_input_label(name);
  logging::log_record(logging::Level::info, "AUDIO: capture from \"{}\" \u2014 48 kHz mono, 24-bit",
                      {LogValue::of_text(name)});
  return true;
}

void AudioSession::poll() {
  const std::uint64_t preferences = bridge_->preferences_changed();
  const bool preferences_moved = preferences != preferences_seen_;
  preferences_seen_ = preferences;
  // The count rises only at polls that find a stream closed, because the increment is skipped
  // while both are open.
  const bool retry = !(playback_ && capture_) && ++closed_polls_ >= kRetryPolls;
  if (retry) closed_polls_ = 0;
  const bool list = preferences_moved || ++list_polls_ >= kListPolls;
  if (list) list_polls_ = 0;

  bool lost = false;
  if (playback_ && playback_->lost()) {
    logging::log_record(logging::Level::info, "AUDIO: output \"{}\" went away \u2014 reopening",
                        {LogValue::of_text(output_)});
    playback_.reset();
    lost = true;
  }
  // Without a listed device a driver is not asked again: some print to
  // standard error at every failed open.
  const bool retry_output = retry && !playback_ && !host_.device_names(Direction::output).empty();
  const bool retry_input = retry && !capture_ && !host_.device_names(Direction::input).empty();
  // A running stream is compared only when the lists are due, while a lost one is reopened at
  // once. If the wanted name is unchanged, playback goes on without a break.
  if ((playback_ && list) || lost || retry_output) {
    const std::string wanted = wanted_output();
    if (!playback_) {
      open_playback(wanted);
    } else if (wanted != output_) {
      logging::log_record(logging::Level::info, "AUDIO: output route \"{}\" \u2192 \"{}\" \u2014 playback reopened",
                          {LogValue::of_text(output_), LogValue::of_text(wanted)});
      open_playback(wanted);
    }
  }
  if (capture_ && capture_->lost()) {
    logging::log_record(logging::Level::info, "AUDIO: input \"{}\" went away \u2014 reopening",
                        {LogValue::of_text(input_)});
    capture_.reset();
    open_capture(wanted_input());
  } else if (!capture_ && retry_input) {
    open_capture(wanted_input());
  }
  // Covers a volume changed on the same route, where no reopening has taken it.
  if (preferences_moved) take_volume();
}

void AudioSession::close() {
  const bool was_open = playback_ || capture_;
  // The streams go first, so no callback runs while the rest is cleared. A second close finds null
  // streams and empty names and does nothing.
  playback_.reset();
  capture_.reset();
  if (was_open) logging::log_info("AUDIO: playback and capture closed");
  if (!output_.empty()) bridge_->route().set_label({});
  if (!input_.empty()) bridge_->route().set_input_label({});
  output_.clear();
  input_.clear();
}

void AudioSession::take_volume() { volume_.store(volume_gain(bridge_->route_volume(output_))); }

void AudioSession::on_playback(std::span<std::int16_t> out) {
  Playout& p = playout_;
  const std::int64_t now = clock_();
  const std::size_t n = out.size();
  // A restart forgets the position and drops the floor to the minimum, so the new playout may
  // begin at any position, even one below the last played.
  if (bridge_->take_restart()) {
    p.cursor.reset();
    bridge_->set_playout_floor(std::numeric_limits<std::int64_t>::min());
    p.duck = 1.0f;
    p.holdoff = kDuckHoldoff;
  }
  p.voice.resize(n);
  p.sweep.resize(n);

  // A jitter target of 0 still asks for one queued frame, as playout needs a frame to take its
  // first position from.
  if (!p.cursor) p.cursor = bridge_->render_start(std::max<std::uint64_t>(bridge_->jitter_target(), 1));
  if (p.cursor) {
    const std::int64_t start = *p.cursor;
    const wave::RenderPull pull = bridge_->pull_render(start, p.voice, p.played);
    // A queue that runs dry counts once: the cursor is then dropped, and the buffers spent waiting
    // do not get here. With frames queued further on, the cursor stays and moves past the gap.
    if (pull.covered < n) bridge_->add_underrun();
    for (wave::RenderFrame& f : p.played) {
      // Maps the frame to the device's sample count: with start 1,000 and 4,800 written, a frame
      // at 1,240 is logged at 5,040.
      p.log.push_back({std::move(f.samples), {f.position, p.written + (f.position - start), now}});
    }
    p.played.clear();
    *p.cursor = start + static_cast<std::int64_t>(n);
    bridge_->set_playout_floor(*p.cursor);
    // Dry: wait until the jitter target's count is queued again.
    if (pull.covered == 0 && pull.queued == 0) p.cursor.reset();
  } else {
    std::fill(p.voice.begin(), p.voice.end(), std::int16_t{0});
  }

  const float from = p.duck;
  if (p.holdoff > 0) {
    --p.holdoff;
  } else {
    const float target = duck_target(bridge_->mic_level());
    // A lower target applies in this buffer, a higher one in steps: from 0.25 towards 1.0 the next
    // gain is 0.27.
    p.duck = target < p.duck ? target : std::min(target, p.duck + kDuckRelease);
  }
  const std::size_t swept = bridge_->take_sweep(p.sweep);
  const float volume = volume_.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < n; ++i) {
    // The duck moves across the buffer in a straight line, without a step.
    const float duck = from + (p.duck - from) * static_cast<float>(i + 1) / static_cast<float>(n);
    // Samples past the swept count may be left from an earlier buffer, since resize does not clear
    // them, so they count as zero. The sweep is added after the duck and follows only the volume.
    const float sweep = i < swept ? static_cast<float>(p.sweep[i]) : 0.0f;
    out[i] = saturate(volume * (static_cast<float>(p.voice[i]) * duck + sweep));
  }
  if (!p.log.empty()) bridge_->append_render_log(p.log);
  // What is written now plays after the device's own buffer.
  bridge_->add_output_latency(static_cast<std::int64_t>(buffer_samples_.load(std::memory_order_relaxed) + n));
  // Advanced last, because the log records above need the count at this buffer's first sample.
  p.written += static_cast<std::int64_t>(n);
}

void AudioSession::on_capture(std::span<const std::int32_t> in) {
  Capture& c = capture_state_;
  const std::int64_t now = clock_();
  // The buffer's last sample was captured about now; each earlier one a sample before.
  const std::int64_t last = c.counter + static_cast<std::int64_t>(in.size()) - 1;
  // Chunks need not line up with device buffers: a remainder stays in pending for the next call.
  // With buffers of 160 samples, the second call completes the first chunk after 80 samples and
  // keeps the other 80.
  for (std::int32_t s : in) {
    c.pending.push_back(s >> 8);  // the 24-bit sample, sign-extended
    ++c.counter;
    if (c.pending.size() < wave::kFrameSamples) continue;
    const std::int64_t first = c.counter - static_cast<std::int64_t>(wave::kFrameSamples);
    const bool silent = std::all_of(c.pending.begin(), c.pending.end(), [](std::int32_t w) { return w == 0; });
    // Stamps the chunk's first sample by its distance from the buffer's last one. In that example
    // last is 319 and first is 0, so the stamp lies 319 samples before now, although the chunk
    // began in the earlier buffer.
    wave::CaptureChunk chunk{now - samples_to_ticks(last - first), first, std::move(c.pending)};
    // A moved-from vector has no guaranteed content, so the next chunk starts from a fresh one
    // with its room reserved.
    c.pending = {};
    c.pending.reserve(wave::kFrameSamples);
    bridge_->push_capture_chunk(std::move(chunk));
    // Raised after the push, so the chunk that was heard is already handed over, and once for each
    // opened stream.
    if (!silent && !c.heard) {
      c.heard = true;
      bridge_->raise_mic_up();
    }
  }
}

}  // namespace qorvat::platform::audio
