#pragma once
// Voice calibration: the result a calibration worker sends, turned into this
// device's stored microphone profile, and the list of stored profiles.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "qorvat/ui/qorvat_app/tick_frame.hpp"

namespace qorvat::ui {

class QorvatApp;

// One voice measurement of a microphone.
struct CalibrationResult {
  std::string mic;
  float voiced = 0;  // the voiced level; 0 or below: a quiet measurement
  float floor = 0;   // the noise floor
  std::uint32_t samples = 0;
  friend bool operator==(const CalibrationResult&, const CalibrationResult&) = default;
};

// A stored profile as the settings page lists it; absent values read 0.
struct MicProfile {
  std::string mic;
  float voiced = 0;
  float floor = 0;
  std::uint64_t samples = 0;
  friend bool operator==(const MicProfile&, const MicProfile&) = default;
};

struct CalibrationFields {
  // The running calibration's one answer.
  std::optional<base::Receiver<CalibrationResult>> calibration_receiver;
  std::optional<CalibrationResult> last_calibration;
  std::vector<MicProfile> mic_profiles;
};

// Blends the last calibration into the microphone's stored profile
// ("audio.cal.voice.<mic>.voiced", ".floor", ".n", device-local) and persists
// the store; dropped without a store that can be loaded.
void apply_calibration_result(QorvatApp& app);

// The microphones of this device's "audio.cal.voice." entries that hold a
// voiced level or a floor above 0, sorted by name; none without a store.
std::vector<MicProfile> voice_calibrations(const QorvatApp& app);

// Step 7: takes the calibration worker's answer, applies it and rebuilds the list.
void calibration_intake(QorvatApp& app, TickPass& pass);

}  // namespace qorvat::ui
