/*
 * Ends an add by stopping the request poller and clearing the add state held in AppState.
 */
#include "qorvat/app/devices/device_add_end.hpp"

#include "qorvat/app/app_state.hpp"
#include "qorvat/app/devices/bind_poller.hpp"

namespace qorvat::app::devices {

void end_device_add(AppState& app) {
  stop_bind_request_poller(app);
  app.join_candidates.clear();
  app.join_words.clear();
  app.nearby_devices.clear();
  app.device_bound = false;
  app.bound_device.reset();
  app.device_add_from_request = false;
  app.typed_words.clear();
  app.matched_device.reset();
  app.wrong_word.reset();
  app.device_add_busy = false;
  app.add_device_status.clear();
  // Replacing the channel drops queued events, and whatever a worker still sends on the old one no
  // longer reaches the app.
  app.device_add_results = ResultChannel<zemk::FleetDeviceEvent>::make();
  tell_screens(app.screen_signals.device_add_ended);
}

}  // namespace qorvat::app::devices
