// The settings store at its first need, and its values pushed into the program.

#include "qorvat/app/settings/settings_apply.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

#include "logging/log.hpp"
#include "qorvat/storage/settings_blob.hpp"
#include "qorvat/storage/settings_store.hpp"
#include "qorvat/text/language_codes.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/fleet/fleet_push.hpp"
#include "qorvat/wave/audio_bridge.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/reader.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;

namespace key = settings_key;

constexpr std::string_view kLangKey = key::display_lang;

using logging::info;

// The base key is asked first, then the flag, then 12 is the default. A number outside 10, 12 and
// 16, such as 8, does not end the search but falls through to the flag.
std::uint8_t display_base_from(const storage::FleetSettings& s) {
  if (const auto* base = setting_value(&s, key::display_base)) {
    if (auto v = base->as_u64(); v && (*v == 10 || *v == 12 || *v == 16)) return static_cast<std::uint8_t>(*v);
  }
  // Present only when read as a flag: other kinds count as absent.
  if (const auto* dozenal = setting_value(&s, key::display_dozenal); dozenal != nullptr && dozenal->as_u64()) {
    return flag_value(dozenal, true) ? 12 : 10;
  }
  return 12;
}

// Treats every base but 10 and 16 as 12, so apply_settings logs no change when the text side
// holds, say, 0 and the settings give 12.
std::uint8_t normalised_base(std::uint8_t base) { return base == 10 || base == 16 ? base : 12; }

// The language part of a locale value ("de_DE.UTF-8" gives "de"), ASCII lower-cased.
std::string locale_language(std::string_view value) {
  // When no separator is found, npos makes substr keep the whole text, here and in the next cut.
  value = value.substr(0, value.find_first_of(".@"));
  value = value.substr(0, value.find_first_of("_-"));
  std::string out(value);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A set app.environment replaces the process environment entirely: a name it does not know is not
// looked up with getenv.
std::optional<std::string> read_environment(const AppState& app, const char* name) {
  if (app.environment) return app.environment(name);
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// The first of LC_ALL, LC_MESSAGES and LANG that names a language decides; for
// English and for languages without a table nothing is written.
void seed_language_from_locale(AppState& app) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto value = read_environment(app, name);
    if (!value || !qxd::is_valid_utf8(*value)) continue;
    const std::string part = locale_language(*value);
    // These name no language, so the next variable is tried; "C.UTF-8" arrives here as "c".
    if (part.empty() || part == "c" || part == "posix") continue;
    const std::uint8_t language = text::lang_index_from_code(part);
    if (language >= 1 && language <= 15) {
      text::set_interface_language(language);
      info("SETTINGS: display.lang seeded from OS locale = {}",
           {LogValue::of_text(std::string(text::language_code(language)))});
      set_display_lang(app, language);
    }
    // Ends the search even when nothing was seeded: with LC_ALL=en_US and LANG=de_DE, LANG is
    // never read.
    return;
  }
}

// Only a missing or non-text value leads to the locale. A stored code that is not recognised
// leaves the current interface language in place.
void apply_language(AppState& app) {
  const auto* lang = setting_value(&*app.settings, kLangKey);
  if (lang == nullptr || !lang->as_string()) {
    seed_language_from_locale(app);
    return;
  }
  const std::uint8_t language = text::lang_index_from_code(*lang->as_string());
  if (language != text::kUnknownLanguage) text::set_interface_language(language);
}

std::int32_t earpiece_trim_from(const storage::FleetSettings& s) {
  const auto* v = setting_value(&s, key::earpiece_trim);
  if (v == nullptr) return 0;
  auto wide = v->as_i64();
  if (!wide) return 0;
  // Keeps the low 32 bits before the clamp, so 4294967297 becomes 1 and 4294967295 becomes -1.
  const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*wide)));
  return std::clamp(low, -6, 6);
}

// The audio bridge takes the stored route and every route's volume; a route
// it already prefers is not handed again, so the device side does not look
// for it anew.
void apply_audio_preferences(AppState& app, const storage::FleetSettings& s) {
  wave::AudioBridge& bridge = app.services->audio_bridge();
  // Without a stored route the bridge keeps the one it already has.
  if (std::optional<std::string> route = setting_text(&s, key::audio_route);
      route && bridge.preferred_route() != route) {
    bridge.set_preferred_route(std::move(*route));
  }
  std::map<std::string, std::int32_t> volumes;
  // The rows supply only the names; the value comes from s.get, which settles a volume held both
  // fleet-wide and by this device. A number outside the 32-bit range is skipped, not cut.
  const auto take = [&](const std::string& name) {
    if (!name.starts_with(key::audio_vol_prefix)) return;
    std::string route = name.substr(key::audio_vol_prefix.size());
    if (volumes.contains(route)) return;
    const std::optional<storage::SettingRef> ref = s.get(name);
    if (!ref) return;
    const std::optional<std::int64_t> volume = ref->value->as_i64();
    if (!volume || *volume < std::numeric_limits<std::int32_t>::min() ||
        *volume > std::numeric_limits<std::int32_t>::max()) {
      return;
    }
    volumes.emplace(std::move(route), static_cast<std::int32_t>(*volume));
  };
  for (const storage::GlobalsRow& row : s.globals) {
    if (!row.tombstone) take(row.key);
  }
  for (const storage::DeviceMap& map : s.devices) {
    // Volumes that belong to the fleet's other devices are not taken.
    if (map.device != s.own_device) continue;
    for (const storage::DeviceMapRow& row : map.rows) take(row.key);
  }
  bridge.set_route_volumes(std::move(volumes));
}

}  // namespace

// The stored value is the time of arming and the deadline lies kHardLogWindow after it. An absent,
// unreadable or non-positive time gives 0.
std::int64_t hard_log_deadline(const storage::FleetSettings& s) {
  const auto* armed = setting_value(&s, key::logs_hard);
  if (armed == nullptr) return 0;
  auto time = qxd::OrvenTime::from_value(*armed);
  if (!time) return 0;
  auto ticks = time->ticks64();
  // Subtracting the window from the limit tests for overflow without causing it, which adding
  // first would not.
  if (!ticks || *ticks <= 0 || *ticks > std::numeric_limits<std::int64_t>::max() - kHardLogWindow) return 0;
  return *ticks + kHardLogWindow;
}

const storage::FleetSettings* loaded_settings(const AppState& app) { return app.settings ? &*app.settings : nullptr; }

// Loads the store once, and only when both the vault and the device keys are there. On false
// nothing is changed, so a later call tries again.
bool ensure_settings_loaded(AppState& app) {
  if (app.settings) return true;
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (!app.storage || keys == nullptr) return false;
  app.settings = storage::load_settings_store(*app.storage, keys->ed25519_public_key());
  // app.settings must be filled by now: apply_settings dereferences it, and seeding the language
  // from the locale calls back into this function, which then returns at its first line.
  apply_settings(app);
  // apply_settings does not cover the profile name and the avatar pin, so they are handed over
  // here after the load.
  profile_name(app);
  if (auto pin = profile_avatar_pin(app)) publish_avatar_pin(app, *pin);
  return true;
}

// Needs a loaded store, as it dereferences app.settings without a test. apply_language may write a
// seeded language into that same store while s refers to it.
void apply_settings(AppState& app) {
  const storage::FleetSettings& s = *app.settings;
  const std::uint8_t base = display_base_from(s);
  if (normalised_base(text::display_base()) != base) {
    info("SETTINGS: base \xE2\x86\x92 {} (fleet adopt)", {LogValue::of_unsigned(base)});
  }
  text::set_display_base(base);
  apply_language(app);
  // A later deadline flushes what the log holds so far.
  logging::set_log_hard_until(hard_log_deadline(s));
  app.waves_hold = setting_flag(&s, key::waves_hold, true);
  app.earpiece_trim = earpiece_trim_from(s);
  app.chat_history = setting_flag(&s, key::chat_history, false);
  apply_audio_preferences(app, s);
  tell_screens(app.screen_signals.settings_applied);
}

// Without a store or a stored text the slot receives an empty name, which replaces whatever it
// held.
void profile_name(AppState& app) {
  base::Bytes name;
  if (app.settings) {
    if (auto text = setting_text(&*app.settings, key::profile_name)) name.assign(text->begin(), text->end());
  }
  app.services->profile_slots()->set_profile_name(std::move(name));
}

std::optional<AvatarPin> profile_avatar_pin(const AppState& app) {
  if (!app.settings) return std::nullopt;
  const auto* v = setting_value(&*app.settings, key::avatar_pin);
  const base::Bytes* bytes = v != nullptr ? v->bytes_payload() : nullptr;
  // The exact size test lets the copy below fill the whole pin and not run past its end.
  if (bytes == nullptr || bytes->size() != AvatarPin{}.size()) return std::nullopt;
  AvatarPin pin{};
  std::copy(bytes->begin(), bytes->end(), pin.begin());
  return pin;
}

void publish_avatar_pin(AppState& app, const AvatarPin& pin) { app.services->profile_slots()->publish_avatar_pin(pin); }

void set_display_lang(AppState& app, std::uint8_t language) {
  if (!ensure_settings_loaded(app)) return;
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  // The device entry is handled before the fleet-wide one, because a device's own row wins in a
  // lookup and would hide the new language.
  app.settings->remove_device(kLangKey, true, now);
  const std::string code(text::language_code(language));
  if (!app.settings->set(kLangKey, qxd::QxdType::x(code), now)) return;
  info("SETTINGS: display.lang = {} (fleet-linked)", {LogValue::of_text(code)});
  persist_settings(app);
}

// False covers both a store that could not be loaded and a set that reported no change. A change
// is saved and pushed but not applied, so apply_settings is left to the caller.
bool set_setting(AppState& app, std::string_view key, qxd::QxdType value) {
  if (!ensure_settings_loaded(app)) return false;
  if (!app.settings->set(key, std::move(value), qxd::OrvenTime::now(app.clock()))) return false;
  persist_settings(app);
  return true;
}

// None means no store, false an unchanged row, true a change. Nothing is saved here: a caller that
// gets true persists, as adjust_earpiece_trim does.
std::optional<bool> write_device_setting(AppState& app, std::string_view key, qxd::QxdType value) {
  if (!ensure_settings_loaded(app)) return std::nullopt;
  return app.settings->write_device(key, std::move(value), qxd::OrvenTime::now(app.clock()));
}

void persist_settings(AppState& app) {
  if (app.settings && app.storage) {
    // A failed save is only logged; the values stay in memory and the push to the fleet below
    // starts all the same.
    if (auto saved = storage::save_settings_blob(*app.storage, app.settings->globals, app.settings->devices, app.clock());
        !saved) {
      info("SETTINGS: persist failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(saved.error()))});
    }
  }
  push_settings_to_fleet(app);
}

void push_settings_to_fleet(AppState& app) { sync::start_fleet_push(app, sync::FleetPushKind::settings); }

}  // namespace qorvat::app
