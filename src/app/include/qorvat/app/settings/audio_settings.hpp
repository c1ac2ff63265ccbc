#pragma once
// The output route and volumes the audio glue reported, written into the
// settings store as this device's own entries so that they survive a restart.

namespace qorvat::app {

struct AppState;

// On the tick: empties both pending slots; loads the store first when it is not
// loaded yet (the values are dropped without a vault or device keys); writes
// "audio.route" and "audio.vol.<name>" device-local in the order reported and
// persists once when anything changed.
void audio_settings_intake(AppState& app);

}  // namespace qorvat::app
