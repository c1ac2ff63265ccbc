#include "qorvat/ui/qorvat_app/calibration.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "logging/log.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/settings/settings_keys.hpp"
#include "qorvat/ui/qorvat_app/settings_apply.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

constexpr std::string_view kVoicePrefix = settings_key::voice_cal_prefix;
constexpr std::uint64_t kVoiceCountCap = 40;

std::string voice_key(std::string_view mic, std::string_view field) { return settings_key::voice_cal(mic, field); }

// This device's own float or count under `key`; none when absent or of another kind.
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

std::string decimals(double v, int places) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  return buf;
}

void store_voice(storage::FleetSettings& s, const CalibrationResult& r, std::int64_t now) {
  const auto stored_voiced = device_float(s, voice_key(r.mic, "voiced"));
  const bool profiled = stored_voiced && *stored_voiced > 0;
  const double stored_n = profiled ? static_cast<double>(device_count(s, voice_key(r.mic, "n"))) : 0.0;
  const auto stored_floor = device_float(s, voice_key(r.mic, "floor"));
  const double n = r.samples;
  if (r.voiced <= 0) {  // a quiet measurement moves the floor only
    const double k = n / (stored_n + n + 20.0);
    double floor = r.floor;
    if (stored_floor && *stored_floor > 0) floor = *stored_floor + k * (r.floor - *stored_floor);
    logging::info("CAL: learned quiet \u2014 mic \"{}\" floor {} (floor-only post; the voiced profile is untouched)",
                  {logging::LogValue::of_text(r.mic), logging::LogValue::of_text(decimals(floor, 2))});
    s.write_device(voice_key(r.mic, "floor"), qxd::QxdType::f5(static_cast<float>(floor)), now);
    return;
  }
  double k = n / (n + 20.0);
  double voiced = r.voiced;
  double count = n;
  std::string_view label = "blended";
  if (profiled) {
    const double v_stored = *stored_voiced;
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
  const auto kept = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(count, 0.0)), kVoiceCountCap);
  logging::info(
      "CAL: learned voice {} \u2014 mic \"{}\" voiced {} floor {} n {} (the next wave's makeup denominator; "
      "fleet-synced device-local)",
      {logging::LogValue::of_text(std::string(label)), logging::LogValue::of_text(r.mic),
       logging::LogValue::of_text(decimals(voiced, 1)), logging::LogValue::of_text(decimals(floor, 2)),
       logging::LogValue::of_unsigned(kept)});
  s.write_device(voice_key(r.mic, "voiced"), qxd::QxdType::f5(static_cast<float>(voiced)), now);
  s.write_device(voice_key(r.mic, "floor"), qxd::QxdType::f5(static_cast<float>(floor)), now);
  s.write_device(voice_key(r.mic, "n"), qxd::QxdType::u6(kept), now);
}

}  // namespace

void apply_calibration_result(QorvatApp& app) {
  if (!app.last_calibration || !ensure_settings_loaded(app)) return;
  store_voice(*app.settings, *app.last_calibration, qxd::OrvenTime::now(app.clock()));
  persist_settings(app);
}

std::vector<MicProfile> voice_calibrations(const QorvatApp& app) {
  std::vector<MicProfile> out;
  if (!app.settings) return out;
  const storage::FleetSettings& s = *app.settings;
  std::vector<std::string> mics;
  for (const storage::DeviceMap& map : s.devices) {
    if (map.device != s.own_device) continue;
    for (const storage::DeviceMapRow& row : map.rows) {
      if (row.key.size() <= kVoicePrefix.size() || !row.key.starts_with(kVoicePrefix)) continue;
      const std::string_view rest = std::string_view(row.key).substr(kVoicePrefix.size());
      const auto dot = rest.rfind('.');
      if (dot == std::string_view::npos) continue;
      mics.emplace_back(rest.substr(0, dot));
    }
  }
  std::ranges::sort(mics);
  mics.erase(std::unique(mics.begin(), mics.end()), mics.end());
  for (std::string& mic : mics) {
    MicProfile p;
    p.voiced = device_float(s, voice_key(mic, "voiced")).value_or(0.0f);
    p.floor = device_float(s, voice_key(mic, "floor")).value_or(0.0f);
    p.samples = device_count(s, voice_key(mic, "n"));
    p.mic = std::move(mic);
    if (p.voiced > 0 || p.floor > 0) out.push_back(std::move(p));
  }
  return out;
}

void calibration_intake(QorvatApp& app, TickPass& pass) {
  if (!app.calibration_receiver) return;
  auto got = app.calibration_receiver->try_recv();
  if (!got && got.error() == base::RecvError::empty) return;
  app.calibration_receiver.reset();
  pass.dirty = true;
  if (!got) return;  // the worker ended without a result
  app.last_calibration = std::move(*got);
  apply_calibration_result(app);
  app.mic_profiles = voice_calibrations(app);
  app.needs_redraw = true;
}

}  // namespace qorvat::ui
