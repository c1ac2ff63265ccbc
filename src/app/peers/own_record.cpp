// Publication of our own signed address record, and the direct push of our
// address to the devices we are in touch with.

#include <unordered_set>

#include "logging/log.hpp"
#include "qorvat/network/traverse/reannounce.hpp"
#include "qorvat/network/wire/peer_record.hpp"
#include "qorvat/app/peers/address_push.hpp"
#include "qorvat/app/peers/phonebook.hpp"
#include "qorvat/app/peers/phonebook_tasks.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/contact_reach.hpp"

namespace qorvat::app::peers {

namespace {

// Signs a record of ours at `address`, stores it and starts its publication;
// nothing without our keys, our handle hash or the peer store, nor for an
// unspecified address.
void publish(AppState& app, const network::SocketAddr& address) {
  const ::zemk::DeviceSigner* device = app.services->device_keys();
  const std::optional<Key32> handle = identity_handle_proof(app);
  if (device == nullptr || !handle || !app.peer_store || address.is_unspecified()) return;

  const std::optional<network::IpAddr> lan = our_lan_address(app);
  network::wire::PeerRecord record{address, *handle, device->ed25519().public_key(),
                                   app.peer_store->time().now_ticks(), {}, lan};
  network::wire::sign_peer_record(record, device->ed25519());
  {
    auto locked = app.peer_store->lock();
    network::zemk::peer_store_upsert(locked, std::move(record));
  }
  app.published_addr = address;
  if (!app.fleet_member_keys.empty()) spawn_phonebook_registry(app, *handle, app.fleet_member_keys);
  logging::info("PHONEBOOK: published our own signed record at {} \u2014 gossip can now carry it",
                {logging::LogValue::of_addr(address.to_log())});
  spawn_phonebook_seed_publish(app, address, *handle, lan);
}

}  // namespace

std::vector<Key32> address_push_list(const AppState& app) {
  std::vector<Key32> keys;
  std::unordered_set<Key32, sync::IdHash> held;
  auto add = [&](const Key32& key) {
    if (held.insert(key).second) keys.push_back(key);
  };
  if (app.call && app.call->peer_device) add(*app.call->peer_device);
  for (const types::Contact& c : app.contacts) {
    if (c.ip && c.pubkey) add(*c.pubkey);
  }
  for (const types::Contact& c : app.contacts) {
    if (!c.online || c.ip || c.sibling) continue;
    for (const types::ContactDevice& d : c.devices) add(d.device_key);
    if (c.pubkey) add(*c.pubkey);
  }
  return keys;
}

base::Clock::Monotonic publish_own_record(AppState& app) {
  const base::Clock::Monotonic start = app.clock().monotonic_now();
  // What a re-announce after an interface change saw.
  if (std::optional<network::SocketAddr> seen = network::traverse::reseed_observed_slot()->take()) {
    app.reflexive_address = *seen;
  }
  // Equal only within one family: for IPv6 the flow information and scope id count too.
  if (!app.reflexive_address || app.reflexive_address == app.published_addr) return start;
  const network::SocketAddr address = *app.reflexive_address;
  publish(app, address);
  push_address_to_phonebook(app, address_push_list(app));
  app.phonebook_dirty = true;
  return start;
}

}  // namespace qorvat::app::peers
