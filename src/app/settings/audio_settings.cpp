/*
 * Moves the audio route and volumes waiting in the pending slots into this device's own settings
 * entries, then saves and re-applies the settings only if at least one write reported a change.
 */
#include "qorvat/app/settings/audio_settings.hpp"

#include <string>

#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {

void audio_settings_intake(AppState& app) {
  wave::AudioPending pending = app.services->audio_pending().take();
  if (!pending.route && pending.volumes.empty()) return;
  if (!ensure_settings_loaded(app)) return;  // dropped, not kept for later
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  storage::FleetSettings& s = *app.settings;
  bool changed = false;
  if (pending.route) changed = s.write_device(settings_key::audio_route, qxd::QxdType::x(std::move(*pending.route)), now);
  for (auto& [name, volume] : pending.volumes) {
    // The write stands left of || so that it runs even when an earlier one already changed
    // something.
    changed = s.write_device(settings_key::audio_vol(name), qxd::QxdType::i5(volume), now) || changed;
  }
  if (!changed) return;
  persist_settings(app);
  apply_settings(app);
}

}  // namespace qorvat::app
