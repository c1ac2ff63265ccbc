#pragma once
// The audio state the audio glue keeps for everyone to read: the current
// output route's label and, when the route reports it, its gain in dB; and the
// voice measurement the call engine runs on request, with its last result.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace qorvat::wave {

class AudioRoute {
 public:
  void set(std::string label, std::optional<float> gain_db) {
    std::lock_guard lock(mu_);
    label_ = std::move(label);
    gain_db_ = gain_db;
  }
  // A copy of the route's label; empty before the glue names one.
  std::string label() const {
    std::lock_guard lock(mu_);
    return label_;
  }
  // The route's gain in dB, when known.
  std::optional<float> gain_db() const {
    std::lock_guard lock(mu_);
    return gain_db_;
  }

 private:
  mutable std::mutex mu_;
  std::string label_;
  std::optional<float> gain_db_;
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
