// The deferred stage's depart requests from our siblings, and the LAN beacon
// and sibling table rebuild the pass asked for.

#include "qorvat/app/network_events/depart_follow_ups.hpp"

#include <string>

#include "logging/log.hpp"
#include "qorvat/network/wire/depart_request.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "zemk/pair.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;

// The word goes only into the log line; the number itself is kept in DepartureRequest. A value
// other than 1 or 2, say 7, reads as "unstated" and does not stop the request.
std::string_view intent_word(std::uint8_t it) {
  switch (it) {
    case 1: return "new owner";
    case 2: return "desk";
    default: return "unstated";
  }
}

// Nothing is removed here: a request that verifies is stored and shown, and the removal waits for
// approval. Without an identity handle proof the signature cannot be checked, so the request goes
// no further.
void take_depart_request(AppState& app, StatusCall& call, const DepartRequest& r) {
  const std::optional<network::Key32> proof = identity_handle_proof(app);
  if (!proof) return;
  // This check must stay ahead of the lines below, which store the request and show its requester
  // to the user.
  if (!network::wire::depart_request_verifies(r.cs, *proof, r.requester, r.t)) {
    info("SECURITY: depart_req from {} carries an INVALID request signature \u2014 dropped", {hex4(r.requester)});
    return;
  }
  const std::string name = departing_device_name(app, r.requester);
  info("SECURITY: {} requests removal from the fleet (intent {}) \u2014 approve on the Fleet page",
       {LogValue::of_text(name), LogValue::of_text(std::string(intent_word(r.it)))});
  // There is one slot, so of two verified requests in the same call the later one stays.
  app.pending_depart = r;
  app.departure_request = DepartureRequest{r.requester, r.it};
  show_notice(app, text::ui_text(text::ui_key<336>(name)).to_string());
  call.changed = true;
}

void send_lan_beacon(AppState& app, const StatusCall& call) {
  // The LAN peer and the lookup query are dereferenced below, so both are tested here along with
  // the sender and the identity seed.
  if (!app.network_requests || !call.last_lan_peer || !app.identity.user_identity_seed || !app.lookup.query) return;
  const std::optional<network::Key32> proof = identity_handle_proof(app);
  if (!proof) return;
  (void)app.network_requests->lan_beacons.send(
      network::status::LanBeaconRequest{*call.last_lan_peer, *proof, app.lookup.query->port()});
}

}  // namespace

// Only a sibling contact can name the device, and the first that holds it decides: its published
// name, or words made from its identity key when that is empty. An unknown device gets a fixed
// text, so the result can go straight into a notice.
std::string departing_device_name(const AppState& app, const DrainKey& device) {
  for (const types::Contact& c : app.contacts) {
    if (!c.sibling || !contact_holds_device(c, device)) continue;
    return c.published_name.empty() ? zemk::pseudonym_words(c.identity_key) : c.published_name;
  }
  return std::string(text::ui_text(text::ui_key<334>()).to_string());
}

void depart_follow_ups(AppState& app, StatusCall& call) {
  for (const DepartRequest& r : call.depart_requests) take_depart_request(app, call, r);
  send_lan_beacon(app, call);
  if (call.pong_seal_reseed) rebuild_sibling_device_table(app);
}

}  // namespace qorvat::app
