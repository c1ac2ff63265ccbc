/*
 * Blends finished voice and echo measurements into this device's settings rows, and lists, clears
 * and adjusts what is stored there. calibration_intake polls the worker's receiver, ends the
 * running measurement, queues the result and calls apply_calibration_result, which drains the
 * queue into store_echo or store_voice. Both weigh the new measurement against the stored one by
 * sample count, so the rows written by one measurement are the starting point of the next.
 */
#include "qorvat/app/settings/calibration.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;

constexpr std::string_view kVoicePrefix = settings_key::voice_cal_prefix;
// Bounds the stored count so that a new measurement keeps some weight: with 40 stored and 20 new
// samples, store_voice blends with k = 20 / (60 + 20) = 0.25.
constexpr double kVoiceCountCap = 40;
// Bounds the count after a blend: with 100 stored and 30 new samples, store_echo starts from k =
// 30 / (130 + 20) = 0.2.
constexpr double kEchoCountCap = 100;

std::string voice_key(std::string_view mic, std::string_view field) { return settings_key::voice_cal(mic, field); }
std::string echo_key(std::string_view route, std::string_view field) { return settings_key::echo_cal(route, field); }

// This device's own float or count under `key`; none or 0 when absent or of another kind.
std::optional<float> device_float(const storage::FleetSettings& s, const std::string& key) {
  const storage::DeviceMapRow* row = s.device_row(key);
  if (row == nullptr || row->value.kind() != qxd::Kind::f5) return std::nullopt;
  const float* v = row->value.get_if<float>();
  return v != nullptr ? std::optional(*v) : std::nullopt;
}
std::uint64_t device_count(const storage::FleetSettings& s, const std::string& key) {
  const storage::DeviceMapRow* row = s.device_row(key);
  if (row == nullptr || row->value.kind() == qxd::Kind::f5) return 0;
  return row->value.as_u64().value_or(0);
}

// What the Wave page shows of a finished voice measurement: the level rounded
// (a quiet measurement heard no voiced units) and the floor as the quiet.
std::optional<wave::VoiceMeasureResult> measure_result(const wave::CalibrationResult& result) {
  const auto* voice = std::get_if<wave::VoiceCalibration>(&result);
  // An echo result gives none, which calibration_intake passes to finish just as it does when the
  // worker ended without a result.
  if (voice == nullptr) return std::nullopt;
  const bool voiced = voice->voiced > 0;
  // The cap keeps the cast below defined: 4.0e9 lies under the 32-bit unsigned maximum of
  // 4294967295, and converting a float beyond that range is undefined.
  const float level = voiced ? std::min(std::round(voice->voiced), 4.0e9f) : 0.0f;
  return wave::VoiceMeasureResult{static_cast<std::uint32_t>(level), voice->floor, voiced ? voice->samples : 0};
}

// A count kept as a float, cut to an unsigned integer (negative gives 0).
std::uint64_t cut_count(double v) { return v > 0 ? static_cast<std::uint64_t>(v) : 0; }

std::string decimals(double v, int places) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  return buf;
}

// Without a stored gain the measurement is taken as it is; otherwise the gain moves part of the
// way towards it. With gain 0.5 and count 60 stored, 0.9 measured over 20 samples gives k = 20 /
// (80 + 20) = 0.2 and a new gain of 0.58.
void store_echo(storage::FleetSettings& s, const wave::EchoCalibration& r, std::int64_t now) {
  const std::optional<float> stored_gain = device_float(s, echo_key(r.route, "g"));
  const double stored_n = static_cast<double>(device_count(s, echo_key(r.route, "n")));
  double gain = r.gain;
  double count = r.samples;
  if (stored_gain) {
    const double g0 = *stored_gain;
    const double total = stored_n + r.samples;
    // The added 20 damps small measurements and keeps the divisor above zero when both counts are
    // 0.
    double k = r.samples / (total + 20.0);
    // A lower gain that is not allowed leaves gain and count as stored, yet the delay and any
    // volume are still written below.
    if (r.gain < g0 && !r.lowering_allowed) {
      gain = g0;
      count = stored_n;
    } else {
      // A permitted drop moves at a quarter of the speed: from 0.5 towards 0.1 with k = 0.2, the
      // step uses 0.05 and gives 0.48.
      if (r.gain < g0) k /= 4.0;
      gain = g0 + k * (r.gain - g0);
      count = std::min(total, kEchoCountCap);
    }
  }
  logging::info("CAL: learned echo blended \u2014 route \"{}\" g {} (was {}) n {} delay {}ms",
                {LogValue::of_text(r.route), LogValue::of_text(decimals(gain, 4)),
                 LogValue::of_text(stored_gain ? decimals(*stored_gain, 4) : std::string("none")),
                 LogValue::of_text(decimals(count, 0)), LogValue::of_unsigned(r.delay_ms)});
  s.write_device(echo_key(r.route, "g"), qxd::QxdType::f5(static_cast<float>(gain)), now);
  s.write_device(echo_key(r.route, "delay"), qxd::QxdType::u6(r.delay_ms), now);
  s.write_device(echo_key(r.route, "n"), qxd::QxdType::u6(cut_count(count)), now);
  // A measurement without a volume leaves an earlier volume row as it was.
  if (r.volume) s.write_device(echo_key(r.route, "vol"), qxd::QxdType::f5(*r.volume), now);
}

void store_voice(storage::FleetSettings& s, const wave::VoiceCalibration& r, std::int64_t now) {
  const auto stored_voiced = device_float(s, voice_key(r.mic, "voiced"));
  // A stored level of 0 counts as no profile, which is the state forget_mic_profile leaves; the
  // stored count is then ignored too.
  const bool profiled = stored_voiced && *stored_voiced > 0;
  const double stored_n = profiled ? static_cast<double>(device_count(s, voice_key(r.mic, "n"))) : 0.0;
  const auto stored_floor = device_float(s, voice_key(r.mic, "floor"));
  const double n = r.samples;
  if (r.voiced <= 0) {  // a quiet measurement moves the floor only
    const double k = n / (stored_n + n + 20.0);
    double floor = r.floor;
    // With count 20 and floor 100 stored, a quiet 50 over 10 samples gives k = 10 / 50 = 0.2 and a
    // floor of 90. A stored floor of 0 or less is replaced outright. The count is not written, so
    // quiet measurements add no weight.
    if (stored_floor && *stored_floor > 0) floor = *stored_floor + k * (r.floor - *stored_floor);
    logging::info("CAL: learned quiet \u2014 mic \"{}\" floor {} (floor-only post; the voiced profile is untouched)",
                  {LogValue::of_text(r.mic), LogValue::of_text(decimals(floor, 2))});
    s.write_device(voice_key(r.mic, "floor"), qxd::QxdType::f5(static_cast<float>(floor)), now);
    return;
  }
  double k = n / (n + 20.0);
  double voiced = r.voiced;
  double count = n;
  std::string_view label = "blended";
  if (profiled) {
    const double v_stored = *stored_voiced;
    // At least double or at most half the stored level replaces it whole, and the count restarts
    // at n. With 400 stored, 800 and 200 re-seed while 799 is blended.
    if (r.voiced >= 2 * v_stored || r.voiced <= 0.5 * v_stored) {
      k = 1.0;
      label = "RE-SEEDED (measurement \u22652x off the store)";
    } else {
      count = stored_n + n;
      k = n / (count + 20.0);
    }
    voiced = v_stored + k * (r.voiced - v_stored);
  }
  const double floor = stored_floor ? *stored_floor + (r.floor - *stored_floor) * k : r.floor;
  count = std::min(count, kVoiceCountCap);
  logging::info(
      "CAL: learned voice {} \u2014 mic \"{}\" voiced {} floor {} n {} (the next wave's makeup denominator; "
      "fleet-synced device-local)",
      {LogValue::of_text(std::string(label)), LogValue::of_text(r.mic), LogValue::of_text(decimals(voiced, 1)),
       LogValue::of_text(decimals(floor, 2)), LogValue::of_text(decimals(count, 0))});
  s.write_device(voice_key(r.mic, "voiced"), qxd::QxdType::f5(static_cast<float>(voiced)), now);
  s.write_device(voice_key(r.mic, "floor"), qxd::QxdType::f5(static_cast<float>(floor)), now);
  s.write_device(voice_key(r.mic, "n"), qxd::QxdType::u6(cut_count(count)), now);
}

}  // namespace

// The queue is emptied before the store is checked, so results are dropped when the settings
// cannot be loaded. With several results for one microphone or route, each blend reads the rows
// the one before it wrote.
void apply_calibration_result(AppState& app) {
  std::vector<wave::CalibrationResult> results = app.services->calibration_results().take_all();
  if (results.empty() || !ensure_settings_loaded(app)) return;
  for (const wave::CalibrationResult& result : results) {
    const std::int64_t now = qxd::OrvenTime::now(app.clock());
    if (const auto* echo = std::get_if<wave::EchoCalibration>(&result)) {
      store_echo(*app.settings, *echo, now);
    } else {
      // std::get throws for any other alternative, so a further kind of result needs its own
      // branch here.
      store_voice(*app.settings, std::get<wave::VoiceCalibration>(result), now);
    }
    persist_settings(app);
  }
}

// Writes zeros and keeps the rows: list_mic_profiles leaves out a microphone whose level and floor
// are both 0. Echo rows are not touched.
void forget_mic_profile(AppState& app, std::string_view mic) {
  if (!ensure_settings_loaded(app)) return;
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  storage::FleetSettings& s = *app.settings;
  bool changed = s.write_device(voice_key(mic, "voiced"), qxd::QxdType::f5(0.0f), now);
  changed = s.write_device(voice_key(mic, "floor"), qxd::QxdType::f5(0.0f), now) || changed;
  changed = s.write_device(voice_key(mic, "n"), qxd::QxdType::u6(0), now) || changed;
  logging::info("CAL: profile forgotten \u2014 mic \"{}\" (the next wave measures from nothing)",
                {LogValue::of_text(std::string(mic))});
  if (changed) persist_settings(app);
  app.mic_profile_rows = list_mic_profiles(app);
}

std::vector<MicProfile> list_mic_profiles(const AppState& app) {
  std::vector<MicProfile> out;
  if (!app.settings) return out;
  const storage::FleetSettings& s = *app.settings;
  std::vector<std::string> mics;
  for (const storage::DeviceMap& map : s.devices) {
    if (map.device != s.own_device) continue;
    for (const storage::DeviceMapRow& row : map.rows) {
      if (row.key.size() <= kVoicePrefix.size() || !row.key.starts_with(kVoicePrefix)) continue;
      const std::string_view rest = std::string_view(row.key).substr(kVoicePrefix.size());
      // The last dot splits off the field, so a microphone name may itself contain dots:
      // "usb.1.floor" gives "usb.1".
      const auto dot = rest.rfind('.');
      if (dot == std::string_view::npos) continue;
      mics.emplace_back(rest.substr(0, dot));
    }
  }
  // std::unique drops only neighbouring duplicates, so the sort has to come first; a learned
  // microphone turns up once each for its voiced, floor and n rows.
  std::ranges::sort(mics);
  mics.erase(std::unique(mics.begin(), mics.end()), mics.end());
  for (std::string& mic : mics) {
    MicProfile p;
    p.voiced = device_float(s, voice_key(mic, "voiced")).value_or(0.0f);
    p.floor = device_float(s, voice_key(mic, "floor")).value_or(0.0f);
    p.samples = device_count(s, voice_key(mic, "n"));
    // The name is moved out last because the three lookups above still build their keys from it.
    p.mic = std::move(mic);
    if (p.voiced > 0 || p.floor > 0) out.push_back(std::move(p));
  }
  return out;
}

void adjust_earpiece_trim(AppState& app, std::int32_t step) {
  // Loading the store applies its trim: the step starts from that.
  ensure_settings_loaded(app);
  const std::int32_t trim = std::clamp(app.earpiece_trim + step, -kTrimStops, kTrimStops);
  // Set before the write, so the new trim holds in memory even when no store could be loaded to
  // keep it.
  app.earpiece_trim = trim;
  const std::optional<bool> changed = write_device_setting(app, settings_key::earpiece_trim, qxd::QxdType::i6(trim));
  if (!changed || !*changed) return;
  logging::info("AUDIO: earpiece trim = {} stop(s) (device-local)", {LogValue::of_signed(trim)});
  persist_settings(app);
}

// Tries to open the audio through the app's callback and starts the measurement only if that
// succeeds. The refusal is logged both when no callback is set and when it returns false; during a
// live call nothing happens.
void report_measure_refused(AppState& app) {
  if (app.services->network_tables().media->live_call()) return;
  if (app.open_calibration_audio && app.open_calibration_audio()) {
    app.services->voice_measure().start();
    return;
  }
  logging::info("CAL: measure now \u2014 the audio session refused to open", {});
}

void calibration_intake(AppState& app, TickPass& pass) {
  if (!app.calibration_receiver) return;
  auto got = app.calibration_receiver->try_recv();
  if (!got && got.error() == base::RecvError::empty) return;
  // Anything but an empty receiver is final, so it is dropped and later ticks return at the top.
  app.calibration_receiver.reset();
  pass.dirty = true;
  if (!got) {  // the worker ended without a result
    app.services->voice_measure().finish(std::nullopt);
    return;
  }
  // measure_result has to read the value before the next line moves it into the queue.
  app.services->voice_measure().finish(measure_result(*got));
  app.services->calibration_results().push(std::move(*got));
  apply_calibration_result(app);
  app.mic_profile_rows = list_mic_profiles(app);
  app.needs_redraw = true;
}

}  // namespace qorvat::app
