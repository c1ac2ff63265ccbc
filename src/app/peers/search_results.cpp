// The search worker's answers: a handle not found, a failed search, or a
// friend found and added.

#include <algorithm>
#include <variant>

#include "logging/log.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/contact_record.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/offer_sends.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/peers/add_friend.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/network_events/handlers/ceremony_arms.hpp"

namespace qorvat::app::peers {
namespace {

using logging::info;
using logging::LogValue;
using text::ui_key;
using text::ui_text;

// The search line in the failure colour, the field focused with its text selected.
void report_failure(AppState& app, std::string line) {
  app.header_status = ColouredLine{std::move(line), kSearchFailedColour};
  tell_screens(app.screen_signals.text_field, TextField::friend_search, FieldAsk::select);
}

void add_found(AppState& app, network::SearchHit& hit) {
  const types::Id32 party = types::handle_party_key(hit.handle);
  if (listed_as_friend(app, party)) {
    info("search-result: '{}' already in contacts \xE2\x80\x94 skipping add", {LogValue::of_text(hit.handle)});
    app.header_status = ColouredLine{ui_text(ui_key<68>(hit.handle)).to_string(), kSearchAddedColour};
    return;
  }
  types::Contact c = types::init_contact_record(hit.handle, hit.handle_hash, hit.device_key, app.clock());
  // The found device is the contact's first: knocks and offers reach it by its
  // address when the search gave one, else through the relay by its key.
  types::ContactDevice& device = types::contact_device_entry(c, hit.device_key);
  if (!hit.addr.ip.is_unspecified() && hit.addr.port != 0) {
    c.ip = hit.addr;
    (network::is_private_ip(hit.addr.ip) ? device.lan_addr : device.public_addr) = hit.addr;
  }
  if (const zemk::DeviceSigner* keys = app.services->device_keys()) c.ceremony_owner = keys->ed25519_public_key();
  const std::optional<types::Id32> ours = app.live_session ? types::party_id(app.identity, false) : std::nullopt;
  const bool ourselves = ours && *ours == c.identity_key;
  if (ourselves) {
    c.clutch_state = types::ClutchState::Complete;
  } else {
    c.consent = false;
  }
  lift_boot(app, c.identity_hash);
  info("search-result: added contact '{}' (total: {})",
       {hex4(c.identity_key), LogValue::of_unsigned(app.contacts.size() + 1)});
  app.contacts.push_back(std::move(c));
  const std::size_t index = app.contacts.size() - 1;
  rebuild_sibling_device_table(app);
  if (app.fleet_refresh) app.fleet_refresh({app.contacts[index].identity_hash});
  if (!ourselves) {
    send_consent_knock(app, index);
    if (ours) consent_on_add(app, index);
  }
  announce_added(app, index, hit.handle);
}

}  // namespace

void apply_search_result(AppState& app, network::SearchResult result) {
  app.add_friend_busy = false;
  if (std::holds_alternative<network::SearchNotFound>(result)) {
    info("search-result: handle not found on ZEMK", {});
    return report_failure(app, ui_text(ui_key<69>()).to_string());
  }
  if (const auto* failed = std::get_if<network::SearchError>(&result)) {
    info("search-result: error '{}'", {LogValue::of_text(failed->text)});
    return report_failure(app, ui_text(ui_key<70>(failed->text)).to_string());
  }
  add_found(app, std::get<network::SearchHit>(result));
}

bool end_orphaned_search(AppState& app) {
  if (!app.add_friend_busy) return false;
  info("search-result: the search worker is gone \xE2\x80\x94 the search ends", {});
  app.add_friend_busy = false;
  report_failure(app, ui_text(ui_key<70>("the search service has stopped")).to_string());
  return true;
}

}  // namespace qorvat::app::peers
