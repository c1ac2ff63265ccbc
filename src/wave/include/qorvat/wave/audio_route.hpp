#pragma once
// The audio route facts the audio device side keeps for everyone to read: the
// output route's text, the input route's text, the route kind with the output
// route's gain in dB, and the microphone's sensitivity. Each group has its own
// lock, taken alone for its copy; no operation holds two. Empty texts, kind 0
// and no sensitivity until a device side reports them. Also the voice
// measurement the call engine runs on request, with its last result.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace qorvat::wave {

// The route kind whose gain counts: the route reports its volume in dB.
inline constexpr std::uint32_t kRouteKindWithGain = 1;

struct RouteGain {
  std::uint32_t kind = 0;  // kRouteKindWithGain: `gain_db` is the route's volume
  float gain_db = 0;
  friend bool operator==(const RouteGain&, const RouteGain&) = default;
};

class AudioRoute {
 public:
  // The output route's text and, when known, its gain (kind 1); without a gain
  // the kind is 0. The text and the gain are written one after the other.
  void set(std::string label, std::optional<float> gain_db) {
    set_label(std::move(label));
    set_gain(gain_db ? RouteGain{kRouteKindWithGain, *gain_db} : RouteGain{});
  }
  void set_label(std::string label) {
    std::lock_guard lock(label_mu_);
    label_ = std::move(label);
  }
  // A copy of the output route's text (audio_route_label); empty before the device side names one.
  std::string label() const {
    std::lock_guard lock(label_mu_);
    return label_;
  }
  void set_input_label(std::string label) {
    std::lock_guard lock(input_mu_);
    input_ = std::move(label);
  }
  // A copy of the input route's text (audio_input_label).
  std::string input_label() const {
    std::lock_guard lock(input_mu_);
    return input_;
  }
  void set_gain(RouteGain gain) {
    std::lock_guard lock(gain_mu_);
    gain_ = gain;
  }
  // The route kind and gain (audio_route_gain); the gain counts only for kind 1.
  RouteGain gain() const {
    std::lock_guard lock(gain_mu_);
    return gain_;
  }
  // The route's gain in dB, when its kind says it has one.
  std::optional<float> gain_db() const {
    const RouteGain g = gain();
    if (g.kind != kRouteKindWithGain) return std::nullopt;
    return g.gain_db;
  }
  void set_mic_sensitivity(std::optional<float> dbfs) {
    std::lock_guard lock(sensitivity_mu_);
    sensitivity_ = dbfs;
  }
  // The microphone's sensitivity in dBFS as the device reports it; the engine
  // uses it only when present and finite.
  std::optional<float> mic_sensitivity() const {
    std::lock_guard lock(sensitivity_mu_);
    return sensitivity_;
  }

 private:
  mutable std::mutex label_mu_;
  std::string label_;
  mutable std::mutex input_mu_;
  std::string input_;
  mutable std::mutex gain_mu_;
  RouteGain gain_;
  mutable std::mutex sensitivity_mu_;
  std::optional<float> sensitivity_;
};

// A finished voice measurement: the voice level heard, the quiet level as a
// share between 0 and 1, and how many of its units were voiced.
struct VoiceMeasureResult {
  std::uint32_t voice_level = 0;
  float quiet = 0;
  std::uint32_t voiced = 0;
  friend bool operator==(const VoiceMeasureResult&, const VoiceMeasureResult&) = default;
};

class VoiceMeasure {
 public:
  void start() {
    std::lock_guard lock(mu_);
    listening_ = true;
  }
  // The measurement ended: with a result it becomes the last one.
  void finish(std::optional<VoiceMeasureResult> result) {
    std::lock_guard lock(mu_);
    listening_ = false;
    if (result) last_ = result;
  }
  bool listening() const {
    std::lock_guard lock(mu_);
    return listening_;
  }
  std::optional<VoiceMeasureResult> last() const {
    std::lock_guard lock(mu_);
    return last_;
  }

 private:
  mutable std::mutex mu_;
  bool listening_ = false;
  std::optional<VoiceMeasureResult> last_;
};

}  // namespace qorvat::wave
