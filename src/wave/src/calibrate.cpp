/*
 * Chooses and applies the microphone gain for a call. A first gain comes from stored levels, the
 * reported sensitivity or a default; process() applies it to each frame while measuring loudness,
 * and reaim() may correct it in up to two stages from the measured voice. finish() then turns the
 * measurements into a record for later use. Samples come in at 256 times the 16-bit scale, so
 * measured levels are divided by 256 for logs and records, and gains are fixed point with 32
 * fractional bits.
 */
#include "qorvat/wave/calibrate.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "qorvat/wave/mod.hpp"

namespace qorvat::wave {
namespace {

using logging::LogValue;

constexpr std::int64_t kDefaultVoiced = 78;
// Aimed at before soft_clip, which multiplies quiet signals by 1.5: 1365 * 1.5 is about the 2048
// that the log names as the wire level.
constexpr std::uint64_t kWireTarget = 1365;
constexpr std::size_t kVoicedListCap = 4096;
constexpr std::uint64_t kReaimFloor = std::uint64_t{1} << 29;    // 0.125
constexpr std::uint64_t kReaimCeiling = std::uint64_t{1} << 38;  // 64.0

double makeup_factor(std::uint64_t makeup) { return static_cast<double>(makeup) / static_cast<double>(kMakeupOne); }

std::int64_t sensitivity_voiced(double exponent_db) {
  // An exponent of 0 gives 78; -6 gives about 39.
  return saturate_cast<std::int64_t>(std::clamp(78.0 * std::pow(10.0, exponent_db / 20.0), 16.0, 512.0));
}

}  // namespace

// Computes 1.5y minus a cubic term, so 1000 becomes 1500 but 16384 only 22528, flattening out at
// full scale. The input must already lie in the 16-bit range: beyond it the cubic takes over and
// the sign flips, with 65536 coming out as -32768.
std::int32_t soft_clip(std::int32_t y) {
  const std::int64_t v = y;
  const std::int64_t out = (3 * v - ((v * v * v) >> 30)) >> 1;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(out, -32768, 32767));
}

std::uint32_t makeup_tenths(std::uint64_t makeup) {
  // The 128-bit product cannot overflow. A gain of 1.5 gives 15.
  return static_cast<std::uint32_t>((static_cast<unsigned __int128>(makeup) * 10) >> 32);
}

// Tries the sources in order of trust: a stored voice level, a stored quiet level times 20, the
// sensitivity, then the default. The forbidden flag rules out both stored values.
InitialAim initial_aim(const StoredLevels& stored, std::optional<float> sensitivity_db) {
  InitialAim aim;
  if (!stored.forbidden && stored.voiced && *stored.voiced >= 8.0f) {
    aim.cal_voiced = saturate_cast<std::int64_t>(*stored.voiced);
    aim.source = "stored";
  } else if (!stored.forbidden && stored.quiet && *stored.quiet > 0.05f) {
    aim.cal_voiced = saturate_cast<std::int64_t>(std::clamp(static_cast<double>(*stored.quiet) * 20.0, 16.0, 512.0));
    aim.source = "floor-derived (stored quiet x 20)";
  } else if (!sensitivity_db || !std::isfinite(*sensitivity_db)) {
    aim.cal_voiced = kDefaultVoiced;
    aim.source = "default";
  } else if (const double s = *sensitivity_db; s >= -50 && s <= -25) {
    aim.cal_voiced = sensitivity_voiced(s + 36);
    aim.source = "sensitivity";
  } else if (s >= 25 && s <= 50) {
    // Mirrors the negative case, so 42 and -42 both give an exponent of -6.
    aim.cal_voiced = sensitivity_voiced(36 - s);
    aim.source = "sensitivity (vendor sign flipped)";
  } else {
    aim.cal_voiced = kDefaultVoiced;
    aim.source = "default (sensitivity implausible)";
  }
  // The default of 78 gives 1365 / 78 = 17.5. The value before capping is kept so the log can show
  // it.
  aim.uncapped = (kWireTarget << 32) / static_cast<std::uint64_t>(std::max<std::int64_t>(aim.cal_voiced, 1));
  aim.makeup = std::min(aim.uncapped, kMakeupCap);
  return aim;
}

LevelPlan::LevelPlan(const InitialAim& aim, WaveLog& log) : log_(log), aim_(aim), makeup_(aim.makeup) {
  const std::string capped =
      aim.uncapped > kMakeupCap ? "; capped from " + factor_text(makeup_factor(aim.uncapped)) : "";
  log_.line("WAVE: level plan — makeup {} toward wire {} (cal voiced {}, {}{})",
            {LogValue::of_text(factor_text(makeup_factor(makeup_))), LogValue::of_unsigned(2048),
             LogValue::of_signed(aim.cal_voiced), LogValue::of_text(aim.source), LogValue::of_text(capped)});
}

// Measures the frame, then applies the gain. in must not be empty, since the level divides by its
// size, and out needs at least as many elements. Muted frames count as zero level, so they leave
// the floor and voice figures alone.
SilentChange LevelPlan::process(std::span<const std::int32_t> in, bool muted, std::span<std::int16_t> out) {
  std::int64_t abs_sum = 0;
  if (!muted) {
    for (std::int32_t x : in) abs_sum += std::llabs(x);
  }
  const std::int64_t level = abs_sum / static_cast<std::int64_t>(in.size());
  if (level >= 1) {
    min_level_ = min_level_ ? std::min(*min_level_, level) : level;
    if (floor_ == 0) {
      floor_ = level;
    } else if (level <= floor_) {
      // Follows drops fast and rises slowly, so speech barely lifts it: from 400, a level of 200
      // moves the floor to 250, while from 1000 a level of 11240 lifts it only to 1010.
      floor_ = level + (floor_ - level) / 4;
    } else {
      floor_ += std::max<std::int64_t>(1, (level - floor_) / 1024);
    }
  }
  if (level > std::max<std::int64_t>(512, 3 * floor_)) {
    ++voiced_count_;
    voiced_sum_ += level;
    if (stage_ < 2 && voiced_levels_.size() < kVoicedListCap) voiced_levels_.push_back(level);
  }
  constexpr std::uint64_t kLow40 = (std::uint64_t{1} << 40) - 1;
  std::uint64_t sent = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const std::int64_t x = muted ? 0 : in[i];
    // The shift by 40 removes the 32 fractional gain bits and the extra 8 bits of sample scale.
    // The remainder is carried into the next sample instead of being lost: at gain 1, two samples
    // of 128 give 0 and then 1. While muted the carry alone stays below one step, so the output is
    // zero.
    const __int128 t = static_cast<__int128>(x) * static_cast<__int128>(makeup_) + carry_;
    carry_ = static_cast<std::uint64_t>(t) & kLow40;
    const __int128 y = t >> 40;
    const std::int32_t gained = static_cast<std::int32_t>(std::clamp<__int128>(y, -32768, 32767));
    const std::int32_t clipped = soft_clip(gained);
    out[i] = static_cast<std::int16_t>(clipped);
    sent += static_cast<std::uint64_t>(std::abs(clipped));
  }
  sent_abs_sum_ += sent;
  ++frames_;
  if (muted) {
    // Muting restarts the count, so silence has to build up again before it is reported.
    silent_run_ = 0;
    return SilentChange::none;
  }
  if (sent == 0) {
    // Equality rather than >= reports each silent run once, however long it lasts.
    if (++silent_run_ == kSilentRun) {
      log_.line(
          "WAVE: the microphone is SILENT — {} unmuted frames in a row measured zero (a denied grant hands "
          "silence with no error); the wave screen says so",
          {LogValue::of_unsigned(kSilentRun)});
      return SilentChange::went_silent;
    }
    return SilentChange::none;
  }
  const bool was_silent = silent_run_ >= kSilentRun;
  silent_run_ = 0;
  if (was_silent) {
    log_.line("WAVE: the microphone is live again");
    return SilentChange::live_again;
  }
  return SilentChange::none;
}

// Each stage waits for enough voiced frames, 800 and then 1600, and rejects samples that do not
// look like speech. A rejected attempt keeps its stage and collects afresh.
void LevelPlan::reaim() {
  if (stage_ >= 2) return;
  const std::size_t n = voiced_levels_.size();
  if (n < (stage_ == 0 ? 800u : 1600u)) return;
  std::vector<std::int64_t> sorted = voiced_levels_;
  std::ranges::sort(sorted);
  const std::int64_t p50 = sorted[n / 2];
  const std::int64_t p90 = sorted[9 * n / 10];
  std::int64_t sum = 0;
  for (std::int64_t v : sorted) sum += v;
  const std::int64_t mean = sum / static_cast<std::int64_t>(n);
  voiced_levels_.clear();
  // Speech varies in loudness, so the 90th percentile must reach at least twice the median.
  if (p90 < 2 * p50) {
    log_.line("WAVE: level plan re-aim — {} frames at {} look flat (p90/p50 {}/{}), not speech; waiting",
              {LogValue::of_unsigned(n), LogValue::of_signed(mean / 256), LogValue::of_signed(p90 / 256),
               LogValue::of_signed(p50 / 256)});
    return;
  }
  if (stage_ == 0 && mean < 6144) {
    log_.line(
        "WAVE: level plan re-aim — {} frames at {} modulate like speech but sit under the plausibility floor "
        "for a first aim; waiting",
        {LogValue::of_unsigned(n), LogValue::of_signed(mean / 256)});
    return;
  }
  if (mean < 1 || mean < 3 * floor_) return;
  const std::uint64_t fresh =
      std::clamp<std::uint64_t>((kWireTarget << 40) / static_cast<std::uint64_t>(mean), kReaimFloor, kReaimCeiling);
  const unsigned __int128 a = fresh, b = makeup_;
  // Only a change of at least 1.5 times either way is applied. From 17.5 the new gain must be
  // 26.25 or more, or about 11.67 or less; a smaller change still uses up the stage.
  if (2 * a >= 3 * b || 2 * b >= 3 * a) {
    log_.line(
        "WAVE: level plan re-aim {} — this wave's voiced {} over {} frames ({}x its quiet, p90/p50 {}/{}), "
        "makeup {} → {}",
        {LogValue::of_text(stage_ == 0 ? "(first)" : "(correction, final)"), LogValue::of_signed(mean / 256),
         LogValue::of_unsigned(n), LogValue::of_signed(floor_ < 2 ? mean : mean / floor_),
         LogValue::of_signed(p90 / 256), LogValue::of_signed(p50 / 256),
         LogValue::of_text(factor_text(makeup_factor(makeup_))), LogValue::of_text(factor_text(makeup_factor(fresh)))});
    history_.push_back(GainReaim{static_cast<std::uint32_t>(mean / 256), makeup_tenths(makeup_), makeup_tenths(fresh)});
    makeup_ = fresh;
  }
  ++stage_;
}

std::optional<VoiceCalibration> LevelPlan::finish(const std::string& input_route) {
  const std::string voiced =
      voiced_count_ == 0 ? "?" : std::to_string(voiced_sum_ / static_cast<std::int64_t>(voiced_count_) / 256);
  const std::string floor = min_level_ ? fixed_text(static_cast<double>(*min_level_) / 256.0, 2) : "?";
  log_.line("WAVE: level plan — makeup {} ({}, cal voiced {}); this wave measured voiced {} floor {} over {} frames",
            {LogValue::of_text(factor_text(makeup_factor(makeup_))), LogValue::of_text(aim_.source),
             LogValue::of_signed(aim_.cal_voiced), LogValue::of_text(voiced), LogValue::of_text(floor),
             LogValue::of_unsigned(voiced_count_)});
  // A record needs enough voiced frames, or enough frames overall with at least one non-zero
  // level. In the second case only the floor is meaningful and voiced is stored as 0.
  if (voiced_count_ < kSilentRun && !(min_level_ && frames_ >= kSilentRun)) return std::nullopt;
  VoiceCalibration record;
  record.mic = input_route;
  record.voiced = voiced_count_ >= kSilentRun
                      ? static_cast<float>(voiced_sum_ / static_cast<std::int64_t>(voiced_count_)) / 256.0f
                      : 0.0f;
  record.floor = min_level_ ? static_cast<float>(*min_level_) / 256.0f : 0.0f;
  // Counts in units of 200 voiced frames and never below 1: 2400 frames give 12.
  record.samples = static_cast<std::uint32_t>(std::max<std::uint64_t>(voiced_count_, 200) / 200);
  record.long_enough = voiced_count_ >= 2400;
  return record;
}

void post_cal_records(CalibrationResults& queue, std::vector<CalibrationResult> records,
                      const std::function<void()>& wake) {
  if (records.empty()) return;
  queue.append(std::move(records));
  // Called after the append so that whoever wakes finds the records in the queue.
  if (wake) wake();
}

}  // namespace qorvat::wave
