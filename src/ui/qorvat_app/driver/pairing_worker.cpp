#include "qorvat/ui/qorvat_app/driver/pairing_worker.hpp"

#include <algorithm>
#include <utility>

#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/ui/qorvat_app/devices/bind_requests.hpp"
#include "qorvat/ui/qorvat_app/driver/workers.hpp"
#include "qorvat/ui/qorvat_app/launch/fleet_starters.hpp"
#include "qorvat/ui/qorvat_app/protocol/typed_words.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {

PairingLister service_join_lister(std::shared_ptr<service_client::ServiceClients> clients) {
  return [clients = std::move(clients)](std::shared_ptr<const zemk::DeviceSigner> keys,
                                        std::array<std::uint8_t, 32> proof,
                                        std::array<std::uint8_t, 32> identity_key) -> PairingResult {
    const zemk::ZemkEndpoint endpoint = clients->endpoint([] { return network::process_time_base().now_ticks(); });
    return zemk::list_bind_requests(endpoint, *keys, proof, identity_key);
  };
}

bool start_pairing(QorvatApp& app) {
  app.device_add_busy = false;
  app.device_bound = false;
  app.device_add_from_request = false;
  app.join_candidates.clear();
  app.nearby_devices.clear();
  app.join_words.clear();
  app.matched_device.reset();
  app.typed_words.clear();
  app.wrong_word.reset();
  app.add_device_status = "Type the words shown on the new device";
  app.device_add_results = ResultChannel<zemk::FleetDeviceEvent>::make();
  app.pairing_rx.reset();
  app.screen = Screen::add_device();
  if (app.pair_words_box) {
    app.pair_words_box->replace_text("");
    app.set_focus(app.pair_words_box->hit_id());
  } else {
    app.set_focus(std::nullopt);
  }

  std::shared_ptr<const zemk::DeviceSigner> keys = app.services->device_keys_handle();
  if (!keys) return false;
  std::optional<std::array<std::uint8_t, 32>> proof = identity_handle_proof(app);
  if (!proof) proof = keys->ed25519_public_key();
  std::array<std::uint8_t, 32> identity_key{};
  if (const auto& seed = app.identity.user_identity_seed) {
    std::array<std::uint8_t, 32> handle_seed{};
    std::copy_n(seed->span().begin(), 32, handle_seed.begin());
    identity_key = zemk::bind_identity_key(handle_seed).public_key();
  }
  PairingLister list = app.list_join_requests;
  if (!list) {
    auto clients = app.services->service_clients();
    if (!clients) return false;
    list = service_join_lister(std::move(clients));
  }
  start_worker(app.thread_starter, app.pairing_rx, "",
               [list = std::move(list), keys = std::move(keys), proof = *proof,
                identity_key](base::Sender<PairingResult> answer) { (void)answer.send(list(keys, proof, identity_key)); });
  return true;
}

bool take_pairing(QorvatApp& app) {
  if (!app.pairing_rx) return false;
  auto got = app.pairing_rx->try_recv();
  if (!got) return false;
  app.pairing_rx.reset();
  if (!*got) {
    logging::log_record(logging::Level::info, "FLEET: bindreq list failed: {}",
                        {logging::LogValue::of_text(got->error())});
    return true;
  }
  devices::apply_bind_requests(app, std::move(**got));
  app.needs_redraw = true;
  return true;
}

}  // namespace qorvat::ui
