#pragma once
// The call audio's learned profiles as device settings: each finished echo or
// voice measurement blended into what this device stored before, a
// microphone's profile forgotten on request, the Wave page's list of profiled
// microphones, and the earpiece trim.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/wave/calibration_results.hpp"

namespace qorvat::app {

struct AppState;

// A stored voice profile as the Wave page lists it; absent values read 0.
struct MicProfile {
  std::string mic;
  float voiced = 0;
  float floor = 0;
  std::uint64_t samples = 0;
  friend bool operator==(const MicProfile&, const MicProfile&) = default;
};

inline constexpr std::int32_t kTrimStops = 6;

struct CalibrationFields {
  // A running calibration's one answer; it joins the engine's queue when it comes.
  std::optional<base::Receiver<wave::CalibrationResult>> calibration_receiver;
  std::vector<MicProfile> mic_profile_rows;
  // Opens the audio session "measure now" measures in; whether it opened.
  // Empty until the call engine offers one: the session cannot open.
  std::function<bool()> open_calibration_audio;
};

// Takes every queued measurement and stores each, blended with the stored
// profile ("audio.cal.echo.<route>.*", "audio.cal.voice.<mic>.*",
// device-local), persisting once per measurement. Without a store that can be
// loaded the measurements are dropped.
void apply_calibration_result(AppState& app);

// Zeroes the microphone's voice profile (its keys stay) and rebuilds the rows.
void forget_mic_profile(AppState& app, std::string_view mic);

// The microphones of this device's "audio.cal.voice." entries that hold a
// voiced level or a floor above 0, sorted by name; none without a store.
std::vector<MicProfile> list_mic_profiles(const AppState& app);

// Moves the earpiece trim by `step` stops within -6..6: at once in memory,
// then in "audio.rx.trim" (device-local) with its line when the store changed.
void adjust_earpiece_trim(AppState& app, std::int32_t step);

// "Measure now": logs the refusal when no call runs and the calibration audio
// session would not open.
void report_measure_refused(AppState& app);

// The tick's calibration step: a finished calibration's answer is queued, every
// queued measurement applied and the rows rebuilt.
void calibration_intake(AppState& app, TickPass& pass);

}  // namespace qorvat::app
