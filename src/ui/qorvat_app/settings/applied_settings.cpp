/*
 * Brings the widgets and the window in line with the settings. Each call sets the ticks of the
 * pills that exist, partly from the stored settings and partly from fields the app already holds.
 * Zoom and window geometry are only left as pending requests, and restore_one_shot does that a
 * single time.
 */
#include "qorvat/ui/qorvat_app/settings/applied_settings.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "logging/log.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/reader.hpp"

namespace qorvat::ui {
namespace {

using logging::info;
using logging::LogValue;
namespace key = settings_key;

template <class T>
const std::vector<T>* pair_of(const qxd::QxdType* value) {
  // Null stands for any mismatch: no value, no vector, another element type, or a length other
  // than two, so a list of three is refused. The result points into the value and is good only as
  // long as that lives unchanged.
  if (value == nullptr) return nullptr;
  const auto* vector = value->get_if<qxd::Vector>();
  if (vector == nullptr) return nullptr;
  const auto* items = std::get_if<std::vector<T>>(&vector->data);
  return items != nullptr && items->size() == 2 ? items : nullptr;
}

void restore_one_shot(QorvatApp& app, const storage::FleetSettings& s) {
  if (app.one_shot_restored) return;
  if (const auto* zoom = setting_value(&s, key::display_zoom); zoom != nullptr && zoom->kind() == qxd::Kind::f5) {
    // NaN, infinity, zero and negative zooms are ignored, and no request is made.
    if (const float* z = zoom->get_if<float>(); z != nullptr && std::isfinite(*z) && *z > 0) {
      app.pending_zoom = *z;
      info("SETTINGS: restoring device zoom = {} (one-shot)", {LogValue::of_float(*z)});
    }
  }
  const auto* pos = pair_of<std::int32_t>(setting_value(&s, key::window_pos));
  const auto* size = pair_of<std::uint32_t>(setting_value(&s, key::window_size));
  // Position and size are restored together or not at all, and a width or height of 0 refuses
  // both. The position is signed, so negative coordinates pass.
  if (pos != nullptr && size != nullptr && (*size)[0] != 0 && (*size)[1] != 0) {
    app.pending_geometry = vimra::host::GeometryRequest{(*pos)[0], (*pos)[1], (*size)[0], (*size)[1]};
    info("SETTINGS: restoring window geometry ({} , {}) {}x{} (one-shot)",
         {LogValue::of_signed((*pos)[0]), LogValue::of_signed((*pos)[1]), LogValue::of_unsigned((*size)[0]),
          LogValue::of_unsigned((*size)[1])});
  }
  // Set even when nothing was restored, so a later call cannot undo a zoom or a window move made
  // since the first one.
  app.one_shot_restored = true;
}

// A pill shows a stored switch only once init has made it.
void set_pill(std::optional<vimra::widgets::Checkbox>& pill, bool on) {
  if (pill) pill->ticked = on;
}

}  // namespace

void show_applied_settings(QorvatApp& app) {
  if (!app.settings) return;
  const storage::FleetSettings& s = *app.settings;
  set_pill(app.settings_checkbox(SettingsCheck::auto_update), setting_flag(&s, key::updates_auto, true));
  // The stored value is a deadline, not a switch: the pill is ticked while the present time is
  // before it and goes off at the first call after it has passed.
  set_pill(app.settings_checkbox(SettingsCheck::hard_logs), qxd::OrvenTime::now(app.clock()) < hard_log_deadline(s));
  // This pill and the edit history one read the app's own fields, which must therefore be up to
  // date before this call.
  set_pill(app.settings_checkbox(SettingsCheck::hold_recordings), app.waves_hold);
  set_pill(app.voice_processing_checkbox, setting_flag(&s, key::waves_voice_dsp, false));
  set_pill(app.settings_checkbox(SettingsCheck::edit_history), app.chat_history);
  restore_one_shot(app, s);
}

}  // namespace qorvat::ui
