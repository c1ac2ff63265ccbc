#pragma once
// Finished calibration measurements the call engine leaves for the UI thread:
// an echo measurement per output route and a voice measurement per microphone,
// queued behind one lock and taken all at once.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qorvat::wave {

// How much of the speaker's sound came back on route `route`, and after what delay.
struct EchoCalibration {
  std::string route;
  std::optional<float> volume;  // the route's volume while measuring, when known
  float gain = 0;
  std::uint32_t delay_ms = 0;
  std::uint32_t samples = 0;
  bool lowering_allowed = false;
  friend bool operator==(const EchoCalibration&, const EchoCalibration&) = default;
};

// The voiced level and noise floor of microphone `mic` (16-bit scale); a
// voiced level of 0 or below is a quiet measurement (the floor only).
// `samples` is the seconds of voice heard; `long_enough` says the call
// carried enough speech (12 s) to trust the level.
struct VoiceCalibration {
  std::string mic;
  float voiced = 0;
  float floor = 0;
  std::uint32_t samples = 0;
  bool long_enough = false;
  friend bool operator==(const VoiceCalibration&, const VoiceCalibration&) = default;
};

using CalibrationResult = std::variant<EchoCalibration, VoiceCalibration>;

class CalibrationResults {
 public:
  void push(CalibrationResult result) {
    std::lock_guard lock(mu_);
    queued_.push_back(std::move(result));
  }
  // All of `results`, in order, under one lock.
  void append(std::vector<CalibrationResult> results) {
    std::lock_guard lock(mu_);
    for (CalibrationResult& r : results) queued_.push_back(std::move(r));
  }
  // Everything queued, oldest first; the queue is empty afterwards.
  std::vector<CalibrationResult> take_all() {
    std::lock_guard lock(mu_);
    return std::exchange(queued_, {});
  }

 private:
  std::mutex mu_;
  std::vector<CalibrationResult> queued_;
};

}  // namespace qorvat::wave
