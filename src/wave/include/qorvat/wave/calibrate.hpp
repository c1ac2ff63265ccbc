#pragma once
// The capture path's level plan: every 5 ms microphone frame is measured,
// muted when asked, raised by the makeup gain, soft-clipped to 16 bits and
// watched for a microphone that hands only zeros. The makeup starts from an
// aim chosen before the first frame (stored calibration, else the device's
// sensitivity), is re-aimed at most twice from the speech measured, and the
// call's measurement is posted for the next call when it ends.
//
// Input samples are 24-bit values (256 times the 16-bit scale); the makeup
// is unsigned fixed point with 32 fraction bits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qorvat/wave/calibration_results.hpp"
#include "qorvat/wave/last_wave.hpp"
#include "qorvat/wave/wave_log.hpp"

namespace qorvat::wave {

inline constexpr std::uint64_t kMakeupOne = std::uint64_t{1} << 32;
inline constexpr std::uint64_t kMakeupCap = 8 * kMakeupOne;
inline constexpr std::size_t kSilentRun = 600;

// What the start record says of the stored calibration.
struct StoredLevels {
  std::optional<float> voiced;
  std::optional<float> quiet;
  bool forbidden = false;  // stored values must not be used
};

struct InitialAim {
  std::int64_t cal_voiced = 0;
  std::string source;
  std::uint64_t makeup = 0;    // capped
  std::uint64_t uncapped = 0;
};

InitialAim initial_aim(const StoredLevels& stored, std::optional<float> sensitivity_db);

enum class SilentChange : std::uint8_t { none, went_silent, live_again };

class LevelPlan {
 public:
  // Logs the aim's line.
  LevelPlan(const InitialAim& aim, WaveLog& log);

  // One frame: `in` 240 24-bit samples, `out` the 16-bit frame to send.
  SilentChange process(std::span<const std::int32_t> in, bool muted, std::span<std::int16_t> out);
  // The once-a-second re-aim.
  void reaim();
  // The end line, and the calibration record when the call measured enough.
  std::optional<VoiceCalibration> finish(const std::string& input_route);

  std::uint64_t makeup() const { return makeup_; }
  std::uint8_t stage() const { return stage_; }
  std::int64_t floor() const { return floor_; }
  std::uint64_t frames() const { return frames_; }
  std::uint64_t voiced_count() const { return voiced_count_; }
  std::int64_t voiced_sum() const { return voiced_sum_; }
  std::uint64_t sent_abs_sum() const { return sent_abs_sum_; }
  const std::vector<GainReaim>& history() const { return history_; }
  const InitialAim& aim() const { return aim_; }

 private:
  WaveLog& log_;
  InitialAim aim_;
  std::uint64_t makeup_;
  std::uint8_t stage_ = 0;
  std::int64_t floor_ = 0;
  std::optional<std::int64_t> min_level_;
  std::uint64_t voiced_count_ = 0;
  std::int64_t voiced_sum_ = 0;
  std::vector<std::int64_t> voiced_levels_;
  std::uint64_t frames_ = 0;
  std::uint64_t sent_abs_sum_ = 0;
  std::uint64_t silent_run_ = 0;
  std::uint64_t carry_ = 0;
  std::vector<GainReaim> history_;
};

// Appends `records` to the calibration queue in order under its lock, then
// wakes the UI thread through `wake`; an empty list does nothing.
void post_cal_records(CalibrationResults& queue, std::vector<CalibrationResult> records,
                      const std::function<void()>& wake);

// The soft clip of one gained sample.
std::int32_t soft_clip(std::int32_t y);
// The makeup factor times 10, rounded down.
std::uint32_t makeup_tenths(std::uint64_t makeup);

}  // namespace qorvat::wave
