// The add action of the search field: refusal, the self-contact, the off-grid
// open house and the search.

#include "qorvat/app/peers/add_friend.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "oxq/handle_hash.hpp"
#include "qorvat/network/wfd/wfd_state.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/contact_record.hpp"
#include "qorvat/app/lifecycle/census_probes.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"

namespace qorvat::app::peers {
namespace {

using logging::info;
using logging::LogValue;
using text::ui_key;
using text::ui_text;

// The handle's seed equals the signed-in session's identity seed.
bool own_handle(const AppState& app, std::string_view handle) {
  if (!app.live_session) return false;
  oxq::HandleSeed seed = oxq::handle_seed(handle);
  const auto ours = app.live_session->parts[kIdentitySeedPart].span();
  const bool same = std::ranges::equal(seed, ours);
  base::wipe(seed);
  return same;
}

void add_self_contact(AppState& app, const std::string& handle) {
  std::array<std::uint8_t, 32> proof{};
  std::ranges::copy(app.live_session->parts[kHandleHashPart].span(), proof.begin());
  std::array<std::uint8_t, 32> device{};
  if (const zemk::DeviceSigner* keys = app.services->device_keys()) device = keys->ed25519_public_key();
  types::Contact c = types::init_contact_record(handle, proof, device, app.clock());
  info("add-friend: self-contact created (zero remote participants \xE2\x80\x94 nothing to exchange)", {});
  lift_boot(app, c.identity_hash);
  app.contacts.push_back(std::move(c));
  announce_added(app, app.contacts.size() - 1, handle);
}

void listen_off_grid(AppState& app, std::string handle) {
  info("add-friend: OFF-GRID \xE2\x80\x94 open house armed, listening for {} nearby", {LogValue::of_text(handle)});
  if (!app.offgrid_hash) {
    network::HandleHasher hash = app.offgrid_hash_fn ? app.offgrid_hash_fn : network::memory_hard_handle_hash();
    base::EventWake wake = app.event_wake;
    app.offgrid_hash = std::make_unique<OffGridHasher>(std::move(hash), [wake] { base::post_event(wake, kWakeEvent); });
  }
  app.offgrid_hash->submit(std::move(handle));
  network::wfd_open_house_credentials(app.services->wfd());
  app.header_status = ColouredLine{ui_text(ui_key<66>()).to_string(), kSearchAddedColour};
  tell_screens(app.screen_signals.text_field, TextField::friend_search, FieldAsk::empty);
  tell_screens(app.screen_signals.focus_dropped);
}

void start_search(AppState& app, std::string handle) {
  info("add-friend: searching ZEMK", {});
  if (!app.lookup.query->search_tx().send(std::move(handle))) {
    // No worker will answer: the flag would hold the field busy for good.
    app.add_friend_busy = false;
    app.header_status = ColouredLine{ui_text(ui_key<70>("the search service has stopped")).to_string(),
                                     kSearchFailedColour};
    return;
  }
  app.add_friend_busy = true;
  app.header_status.reset();
  tell_screens(app.screen_signals.focus_dropped);
}

}  // namespace

bool listed_as_friend(const AppState& app, const types::Id32& party) {
  return std::ranges::any_of(app.contacts,
                             [&](const types::Contact& c) { return !c.sibling && c.identity_key == party; });
}

void add_friend(AppState& app, std::string handle) {
  if (handle.empty()) return;
  if (listed_as_friend(app, types::handle_party_key(handle))) {
    info("add-friend: handle already in contacts", {});
    show_notice(app, ui_text(ui_key<71>()).to_string());
    return;
  }
  if (own_handle(app, handle)) return add_self_contact(app, handle);
  if (!app.services->relay_pipe_live()->load()) return listen_off_grid(app, std::move(handle));
  if (!app.lookup.query) return;
  start_search(app, std::move(handle));
}

void announce_added(AppState& app, std::size_t index, const std::string& handle) {
  if (app.storage) {
    if (auto saved = app::era::save_contact_now(app, app.contacts[index]); !saved) {
      info("Failed to save contact: {}", {LogValue::of_text(yelb::yelb_error_fmt(saved.error()))});
    }
  }
  app.header_status = ColouredLine{ui_text(ui_key<67>(handle)).to_string(), kSearchAddedColour};
  tell_screens(app.screen_signals.text_field, TextField::friend_search, FieldAsk::empty);
  sync::spawn_fleet_push(app);
}

}  // namespace qorvat::app::peers
