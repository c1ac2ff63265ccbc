/*
 * Applies one device's presence report to the contacts that hold that device, and registers the
 * handlers for this group of status events. For a matching contact the steps run in a fixed order:
 * refusals, address, relay flag, profile, online state, then either the key ceremony or the
 * offline clean-up. The order matters because c.online keeps its earlier value until
 * take_online_state replaces it, and the steps after that rely on the new one. Work for later is
 * not done here but queued in StatusCall, which also caches the set of locked devices.
 */
#include "qorvat/app/network_events/presence_verdict.hpp"

#include <algorithm>
#include <string>

#include "logging/log.hpp"
#include "qorvat/network/address/ip_scope.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/types/ceremony_record.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/offer_sends.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/focus_arms.hpp"
#include "qorvat/app/network_events/presence_state.hpp"
#include "qorvat/app/network_events/handlers/sync_records.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qxd/orven_time.hpp"
#include "zemk/pair.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using network::SocketAddr;
using network::status::Online;

template <class List, class Key>
bool key_listed(const List& list, const Key& key) {
  return std::ranges::find(list, key) != list.end();
}

// The set is computed on first use and kept in the call, so later lookups in the same call see the
// same answer even if the fleet's locks change meanwhile.
const std::vector<DrainKey>& lock_set(AppState& app, StatusCall& call) {
  if (!call.fleet_lock_set) call.fleet_lock_set = locked_device_keys(app);
  return *call.fleet_lock_set;
}

std::string contact_name(const types::Contact& c) { return key8(c.identity_hash); }

bool relay_marker(const std::optional<SocketAddr>& a) {
  return a && !a->is_v6() && a->is_unspecified() && a->port == 0;
}

void save_refusals(AppState& app, const types::Contact& c) {
  (void)app::era::save_contact_now(app, c);
}

// Who the friend's devices report locked, and whom that leaves refused.
void apply_refusals(AppState& app, types::Contact& c, const Online& u) {
  const std::vector<DrainKey>& locked = u.tail.lockd;
  bool changed = false;
  for (const DrainKey& l : locked) {
    const std::pair<DrainKey, DrainKey> pair{u.device, l};
    // Reports are kept as unique (reporter, reported) pairs, so a device that repeats its list
    // with every frame does not make the list grow.
    if (!key_listed(c.refusal_reports, pair)) c.refusal_reports.push_back(pair);
    if (key_listed(c.refused_devices, l)) continue;
    std::vector<DrainKey> reporters;
    for (const auto& [reporter, reported] : c.refusal_reports) {
      // A device's report about itself does not count, nor does one from a device already refused.
      // If A reports B, B is refused; when B then reports A, B is skipped as a reporter, the list
      // stays empty and A keeps its standing.
      if (reported != l || reporter == l || key_listed(c.refused_devices, reporter)) continue;
      if (!key_listed(reporters, reporter)) reporters.push_back(reporter);
    }
    if (reporters.empty()) continue;
    c.refused_devices.push_back(l);
    logging::info("FRIEND-REFUSE: {} device {} refused \u2014 reported stolen by {} fleet device(s)",
                  {LogValue::of_text(contact_name(c)), LogValue::of_text(key8(l)),
                   LogValue::of_unsigned(reporters.size())});
    changed = true;
  }
  if (changed) save_refusals(app, c);

  // A frame carries the sender's whole current locked set, so its earlier reports that are missing
  // from it are withdrawn. Pairs from other reporters stay until those devices speak for
  // themselves.
  std::erase_if(c.refusal_reports, [&](const auto& p) { return p.first == u.device && !key_listed(locked, p.second); });
  bool restored = false;
  for (auto it = c.refused_devices.begin(); it != c.refused_devices.end();) {
    // The key is copied because the erase below invalidates the element, while the log line after
    // it still needs the value.
    const DrainKey d = *it;
    // Lifting a refusal is stricter than imposing one: a pair from any other device, even a
    // refused one, keeps d refused, and so does a mention in the frame at hand.
    const bool reported = std::ranges::any_of(c.refusal_reports, [&](const auto& p) {
      return p.second == d && p.first != d;
    });
    if (reported || key_listed(locked, d)) {
      ++it;
      continue;
    }
    it = c.refused_devices.erase(it);
    logging::info(
        "FRIEND-UNREFUSE: {} device {} restored \u2014 no standing reporter and {}'s current locked set doesn't name "
        "it (unlock propagated)",
        {LogValue::of_text(contact_name(c)), LogValue::of_text(key8(d)), LogValue::of_text(key8(u.device))});
    restored = true;
  }
  if (restored) save_refusals(app, c);
}

std::string debug_form(const std::optional<SocketAddr>& a) {
  return a ? "Some(" + a->to_text() + ")" : std::string("None");
}

// Records where the device was seen, in two layers. Its own entry is updated for any usable
// address, but the contact's main address follows only the active device, so a second device
// cannot redirect traffic by answering.
void take_address(types::Contact& c, const Online& u) {
  if (!u.addr || u.addr->is_unspecified()) return;
  const SocketAddr& addr = *u.addr;
  const bool local = network::ip_is_local(addr.ip);
  types::ContactDevice& entry = types::contact_device_entry(c, u.device);
  (local ? entry.lan_addr : entry.public_addr) = addr;
  // The first device to report a usable address becomes the active one; later changes are made by
  // went_offline.
  if (!c.active_device) c.active_device = u.device;
  if (*c.active_device != u.device) return;
  if (local) {
    // The LAN fields hold four octets, so an address that is still IPv6 after normalizing cannot
    // be stored there and stays in the device entry only.
    const SocketAddr v4 = addr.normalized();
    if (v4.is_v6()) return;
    if (c.lan_ip != v4.ip.v4_octets() || c.lan_port != v4.port) {
      c.lan_ip = v4.ip.v4_octets();
      c.lan_port = v4.port;
    }
    return;
  }
  if (c.ip == addr) return;
  logging::info("Status: Updated {} public IP from active-device pong: {} -> {}",
                {LogValue::of_text(contact_name(c)), LogValue::of_text(debug_form(c.ip)),
                 LogValue::of_text(addr.to_text())});
  c.ip = addr;
}

void note_fleet_refetch(StatusCall& call, const types::Contact& c, const Online& u) {
  if (!u.tail.ftip || c.sibling || !c.fleet_folded_once || c.identity_superseded || c.identity_ended) return;
  const auto tip = static_cast<std::int64_t>(*u.tail.ftip);
  // A refetch is queued only for a claim newer than our fold. With our fold at 500, a tip of 700
  // is queued; a claim of 650 in the same call is then covered by it, while 800 would add another
  // entry.
  if (c.fleet_members_ts >= tip) return;
  const bool asked = std::ranges::any_of(call.fleet_refetch, [&](const FleetRefetch& f) {
    return f.handle_hash == c.identity_hash && f.claimed_tip >= tip;
  });
  if (asked) return;
  logging::info("FLEET: {} pong claims chain tip {} > our adopted fold {} (via device {}) \u2014 fold stale, refetching",
                {LogValue::of_text(contact_name(c)), LogValue::of_signed(tip), LogValue::of_signed(c.fleet_members_ts),
                 LogValue::of_text(key8(u.device))});
  call.fleet_refetch.push_back(FleetRefetch{c.identity_hash, tip});
}

void take_profile(types::Contact& c, const Online& u, std::int64_t now) {
  if (u.tail.abt && c.sibling && c.sibling_value != u.tail.abt) c.sibling_value = u.tail.abt;
  // Siblings stop here: published name and avatar pin are adopted only for friends.
  if (c.sibling) return;
  if (u.tail.name) {
    std::string name(u.tail.name->begin(), u.tail.name->end());
    if (name != c.published_name) {
      logging::info("CONTACT: {} published name {} -> {}", {LogValue::of_text(contact_name(c)),
                                                             LogValue::of_text(c.published_name), LogValue::of_text(name)});
      c.published_name = std::move(name);
      c.name_changed = true;
      c.roster_updated = now;
    }
  }
  if (u.tail.apin && *u.tail.apin != c.identity_signature) {
    logging::info("CONTACT: {} avatar pin adopted", {LogValue::of_text(contact_name(c))});
    c.identity_signature = *u.tail.apin;
    c.pin_changed = true;
    c.roster_updated = now;
  }
}

// Stores the device's state; whether the contact went from offline to online.
bool take_online_state(AppState& app, StatusCall& call, types::Contact& c, const Online& u) {
  types::ContactDevice& entry = types::contact_device_entry(c, u.device);
  if (u.tail.brd) entry.flag_b = *u.tail.brd != 0;
  entry.flag_a = u.online;
  // This test must come before the next lines, since it compares the report with the old online
  // value and needs to know whether any presence was heard before.
  if (c.sibling && (!c.presence_heard || c.online != u.online)) call.sibling_presence_changed = true;
  c.presence_heard = true;
  bool now_online = true;
  if (u.online) {
    c.last_pong = app.clock().monotonic_now();
    c.unanswered = 0;
  } else {
    // One device going down does not take the contact offline while another is up. With two
    // devices up, the first "down" leaves now_online true and the second makes it false; this
    // device's flag was already updated above.
    now_online = std::ranges::any_of(c.devices, [](const types::ContactDevice& d) { return d.flag_a; });
  }
  // No change means no announcement. Past this point the result is true exactly for a switch from
  // offline to online, which is what makes the caller queue a CameOnline entry.
  if (now_online == c.online) return false;
  c.online = now_online;
  logging::info("Status: {} is now {} (device {} {})",
                {LogValue::of_text(contact_name(c)), LogValue::of_text(now_online ? "ONLINE" : "offline"),
                 LogValue::of_text(key8(u.device)), LogValue::of_text(u.online ? "up" : "down")});
  if (now_online && c.sibling) call.sibling_came_online = true;
  return now_online;
}

std::optional<DrainKey> verdict_device_key(const AppState& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr) return std::nullopt;
  return keys->ed25519_public_key();
}

// Our slot of the round holds our offer.
bool local_offer_filled(const types::Contact& c) {
  // A slot counts as ours when its party is not the contact's identity key.
  return std::ranges::any_of(c.round.slots, [&](const types::ClutchSlot& s) {
    return s.party != c.identity_key && s.offer.has_value();
  });
}

void send_offer(AppState& app, std::size_t index) {
  types::Contact& c = app.contacts[index];
  const std::optional<types::Id32> party = round_party_key(app, c);
  if (!party) return;
  // Once the round has an opening time, repeated offers reuse it, and the current time serves only
  // when none is set.
  const std::int64_t time = c.round.round_opened_at.value_or(qxd::OrvenTime::now(app.clock()));
  auto built = app.presence_seams.build_clutch_offer
                   ? app.presence_seams.build_clutch_offer(app, index, *party, time)
                   : std::expected<network::wire::BuiltClutchOffer, std::string>(std::unexpected(std::string("no offer builder")));
  if (!built) {
    logging::info("CLUTCH: Failed to build offer QXD: {}", {LogValue::of_text(built.error())});
    return;
  }
  logging::info("CLUTCH: Sending full offer to {} (prov={}...)",
                {LogValue::of_text(contact_name(c)), LogValue::of_text(key8(built->provenance))});
  // The provenance is remembered before the send and whether or not it succeeds, but only once for
  // the same value.
  if (!key_listed(c.round.offer_provenances, built->provenance)) c.round.offer_provenances.push_back(built->provenance);
  // The flag is set only on a successful request, so after a failure a later online report can try
  // the offer again.
  if (send_offer_request(app, c, std::move(built->doc))) c.round.offer_sent = true;
}

// Moves the key ceremony along whenever the contact's device answers. Sending needs consent, a
// pending ceremony, ready keypairs, no offer marked as sent, and no sibling that owns the
// ceremony.
void ceremony_follow_up(AppState& app, StatusCall& call, std::size_t index,
                        std::span<const types::SiblingDevice> siblings, const std::optional<DrainKey>& own) {
  types::Contact& c = app.contacts[index];
  const bool pending = c.clutch_state == types::ClutchState::Pending;
  const bool owned_elsewhere = types::ceremony_owned_elsewhere(c, own, siblings);
  const std::size_t queued_kems = c.round.queued_kem_response ? 1 : 0;
  if (pending && local_offer_filled(c) && c.round.offer_sent && queued_kems < 2 && !c.round.completion_running &&
      !owned_elsewhere) {
    logging::info("CLUTCH: still waiting for offer from {} (their KEM is queued) \u2014 re-requesting by re-sending our "
                  "offer",
                  {LogValue::of_text(contact_name(c))});
    // Clearing the flag lets the checks below fall through to send_offer in this same pass.
    c.round.offer_sent = false;
  }
  if (!c.consent) {
    // Without consent no offer goes out; a friend who has not been knocked yet is queued for a
    // knock instead.
    if (!c.sibling && !c.knock_sent) call.consent_knocks.push_back(c.id);
    return;
  }
  if (!pending || c.round.offer_sent || owned_elsewhere || !c.round.keypairs) return;
  send_offer(app, index);
}

void went_offline(AppState& app, StatusCall& call, types::Contact& c, const Online& u) {
  // The focus claim and the ball belong to a single device, so both are handled before the check
  // on the whole contact, which may still be online through another device.
  if (app.held_focus_claim && app.held_focus_claim->clearer == u.device) {
    logging::info("FOCUS: clearer {} went offline \u2014 claim voided", {LogValue::of_text(key8(u.device))});
    // Token and time are copied into the call before the claim is reset, because
    // notification_sweep needs them to find the rows the claim had suppressed.
    call.voided_claims.push_back(VoidedClaim{app.held_focus_claim->token, app.held_focus_claim->osc});
    app.held_focus_claim.reset();
  }
  if (app.attention.holder && app.attention.holder->device_key == u.device) call.ball_holder_offline = u.device;
  if (c.online) return;
  const std::vector<DrainKey>& locked = lock_set(app, call);
  for (const types::ContactDevice& d : c.devices) {
    if (!d.public_addr && !d.lan_addr) continue;
    // The first device with an address that is neither the current active one nor locked takes
    // over. If A is active and B is locked, C is chosen; if nothing qualifies, the active device
    // stays as it was.
    if (d.device_key == c.active_device || key_listed(locked, d.device_key)) continue;
    logging::info("Status: active device {} unreachable \u2014 rotating to fleet member {}",
                  {LogValue::of_text(c.active_device ? key8(*c.active_device) : std::string()),
                   LogValue::of_text(key8(d.device_key))});
    c.active_device = d.device_key;
    if (d.public_addr) c.ip = d.public_addr;
    if (d.lan_addr && !d.lan_addr->normalized().is_v6()) {
      c.lan_ip = d.lan_addr->normalized().ip.v4_octets();
      c.lan_port = d.lan_addr->port;
    }
    return;
  }
}

// A friend reachable again, with what it last received from us when the
// event carries the record of its conversation.
void note_came_online(AppState& app, StatusCall& call, const types::Contact& c, const Online& u) {
  if (!c.friendship_id) return;
  const std::optional<sync::BestAddrs> best = sync::contact_best_addrs(c);
  if (!best) return;
  // has_tip starts false and is set only by a matching sync record. Without it retransmit_to
  // cannot tell what the friend has and chooses every pending row.
  CameOnline entry{c.published_name.empty() ? zemk::pseudonym_words(c.id) : c.published_name,
                   best->primary, best->alternate, *c.friendship_id, c.pubkey, false, 0};
  // Sync records name a friendship by the token its frames carry.
  if (const types::FriendshipChains* chains = chains_of_friendship(app, *c.friendship_id)) {
    for (const network::status::SyncRecord& r : u.tail.sync) {
      if (r.tok != chains->token) continue;
      entry.has_tip = true;
      entry.tip = static_cast<std::int64_t>(r.time);
      break;
    }
  }
  call.came_online.push_back(std::move(entry));
}

}  // namespace

void apply_presence_verdict(AppState& app, StatusCall& call, const Online& u) {
  // The lock check precedes the contact loop, so a verdict from a locked-out device changes no
  // contact.
  if (key_listed(lock_set(app, call), u.device)) {
    logging::info("Status: frame from LOCKED-OUT device {} \u2014 refused", {LogValue::of_text(key8(u.device))});
    return;
  }
  const std::vector<types::SiblingDevice> siblings = types::fleet_sibling_devices(app.contacts);
  const std::optional<DrainKey> own = verdict_device_key(app);
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  bool matched = false;
  // The loop does not stop at the first match, so every contact that holds the device gets the
  // update.
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (!contact_holds_device(app.contacts[i], u.device)) continue;
    matched = true;
    call.changed = true;
    types::Contact& c = app.contacts[i];
    if (!c.sibling) apply_refusals(app, c, u);
    take_address(c, u);
    if (u.online) {
      // Held while an already-online contact keeps answering without an address.
      if (!relay_marker(u.addr)) {
        c.relay_only = false;
      } else if (!c.online) {
        // c.online still means the state before this report here, so this block has to stay ahead
        // of take_online_state.
        c.relay_only = true;
      }
      note_fleet_refetch(call, c, u);
    }
    take_profile(c, u, now);
    const bool came_online = take_online_state(app, call, c, u);
    if (u.online) {
      ceremony_follow_up(app, call, i, siblings, own);
    } else {
      // The contact is looked up as it stands after take_online_state, so went_offline can tell a
      // single lost device from a contact that is wholly offline.
      went_offline(app, call, app.contacts[i], u);
    }
    if (came_online) note_came_online(app, call, app.contacts[i], u);
  }
  if (matched || app.presence_dedupe.contains(u.device)) return;
  // An unmatched device is logged once while its key is remembered. At the cap the whole set is
  // emptied, which bounds its size at the price of logging some devices again.
  if (app.presence_dedupe.size() >= kPresenceDedupeCap) app.presence_dedupe.clear();
  app.presence_dedupe.insert(u.device);
  logging::info("Status: presence verdict from device {} matched no contact (their fold ahead of ours, or a departed "
                "device) \u2014 dropped",
                {LogValue::of_text(key8(u.device))});
}

void on_presence(AppState& app, StatusCall& call, network::status::StatusUpdate& update) {
  const auto* online = std::get_if<Online>(&update);
  if (online == nullptr) return;
  apply_sync_records(app, call, *online);
  apply_presence_verdict(app, call, *online);
}

void add_presence_handlers(StatusHandlers& handlers) {
  // The slot is taken from the index of a default-built Online, so the table stays correct if the
  // variant's alternatives are reordered.
  handlers[network::status::StatusUpdate(std::in_place_type<Online>).index()] = on_presence;
  add_status_arm<network::status::FocusClaimReceived>(handlers, on_focus_claim);
  add_status_arm<network::status::AttentionReceived>(handlers, on_attention);
  add_status_arm<network::status::DepartReqReceived>(handlers, on_depart_req);
}

}  // namespace qorvat::app
