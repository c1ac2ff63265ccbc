#include "qorvat/ui/qorvat_app/driver/pairing_worker.hpp"

#include <utility>

#include "qorvat/app/devices/bind_poller.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {

bool start_pairing(QorvatApp& app, zemk::WakeWaiter pause) {
  app.device_add_busy = false;
  app.device_bound = false;
  app.bound_device.reset();
  app.device_add_from_request = false;
  app.join_candidates.clear();
  app.nearby_devices.clear();
  app.join_words.clear();
  app.matched_device.reset();
  app.typed_words.clear();
  app.wrong_word.reset();
  app.add_device_status = "Type the words shown on the new device";
  app.screen = Screen::add_device();
  if (app.pair_words_box) {
    app.pair_words_box->replace_text("");
    app.set_focus(app.pair_words_box->hit_id());
  } else {
    app.set_focus(std::nullopt);
  }
  return devices::start_bind_request_poller(app, std::move(pause));
}

}  // namespace qorvat::ui
