#include "qorvat/app/reach/network_tick.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/durable_writes.hpp"
#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/network/wfd/wfd_state.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/types/ceremony_record.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/ceremony_adoption.hpp"
#include "qorvat/app/ceremony/offer_sends.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app::sync {

namespace {

using logging::LogValue;
using network::SocketAddr;
using network::status::PingRequest;
using Monotonic = base::Clock::Monotonic;
using namespace std::chrono_literals;

constexpr std::uint8_t kMaxBackoff = 6;
// A validated path counts as direct for this long.
constexpr auto kPathLife = 120s;
// Runs online without a direct path after which the outage is logged once.
constexpr std::uint8_t kTraverseLogCycle = 3;
// Reachable cycles without the peer's offer after which ours is sent again.
constexpr std::uint8_t kOfferlessCycles = 5;
// A parked ceremony's peer silent this long is rung, at most once per repeat.
constexpr auto kRingSilence = 90s;
constexpr auto kRingRepeat = 300s;
// Ping tiers: a sibling never heard from, a contact online on a direct path.
constexpr auto kUnseenSiblingPing = 6s;
constexpr auto kOnlinePathPing = 20s;
constexpr auto kOnlineRecent = 120s;
// The port a Wi-Fi Direct group owner listens for beacons on.
constexpr std::uint16_t kGroupOwnerBeaconPort = 4383;
// Cycles that each give our proof one more re-send while the peer's is awaited.
constexpr std::uint16_t kProofCycles = 40;
// An awaiting round with nothing left to send is dropped once it is older than this.
constexpr std::int64_t kZombieRoundTicks = 600 * qxd::OrvenTime::ticks_per_second;

using logging::info;

std::string tick_short_id(const types::Contact& c) { return base::to_hex(base::ByteView(c.identity_hash).first(4)); }

std::optional<network::Key32> tick_device_key(AppState& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr) return std::nullopt;
  return keys->ed25519_public_key();
}

// An instant at least `age` ago; one in the future is recent.
bool at_least_ago(const std::optional<Monotonic>& at, Monotonic now, Monotonic::duration age) {
  return at && now >= *at && now - *at >= age;
}

// --- Paths, TRAVERSE and the ceremony nudges (the first pass) ---

struct FirstPass {
  std::vector<std::size_t> doorbells;
  std::vector<std::size_t> refires;
};

void age_path_and_count_traverse(types::Contact& c, Monotonic now) {
  if (c.validated_path && at_least_ago(c.validated_path->at, now, kPathLife)) c.validated_path->at.reset();
  if (!c.online || has_validated_path(c)) return;
  if (c.traverse_cycles < 255) ++c.traverse_cycles;
  if (c.traverse_cycles == kTraverseLogCycle) {
    info("TRAVERSE: {} online but no direct path after {} cycles \u2014 pending relay (M2)",
         {LogValue::of_text(tick_short_id(c)), LogValue::of_unsigned(kTraverseLogCycle)});
  }
}

bool peer_offer_held(const types::Contact& c) {
  return std::ranges::any_of(c.round.slots, [&](const types::ClutchSlot& s) {
    return s.party == c.identity_key && s.offer.has_value();
  });
}

// A peer we reach whose offer has not come while ours is out: past five such
// cycles ours goes again (the first may have been lost). A parked ceremony
// whose peer has no path and has been silent is rung.
void nudge_ceremony(AppState& app, std::size_t i, bool ours_to_run, Monotonic now, FirstPass& pass) {
  types::Contact& c = app.contacts[i];
  const bool parked = c.clutch_state == types::ClutchState::Pending && c.round.offer_sent;
  const bool waiting = parked && (c.online || has_validated_path(c)) && !peer_offer_held(c) && ours_to_run;
  if (!waiting) {
    c.round.offerless_ping_cycles = 0;
  } else {
    if (c.round.offerless_ping_cycles < 255) ++c.round.offerless_ping_cycles;
    if (c.round.offerless_ping_cycles > kOfferlessCycles) {
      c.round.offerless_ping_cycles = 0;
      pass.refires.push_back(i);
    }
  }
  if (!parked || has_validated_path(c)) return;
  const auto rung = app.doorbell_rung.find(c.id);
  const std::optional<Monotonic> last_ring =
      rung == app.doorbell_rung.end() ? std::nullopt : std::optional<Monotonic>(rung->second);
  const bool silent = !c.last_pong || at_least_ago(c.last_pong, now, kRingSilence);
  const bool ring_due = !last_ring || at_least_ago(last_ring, now, kRingRepeat);
  if (!silent || !ring_due || !ours_to_run) return;
  app.doorbell_rung[c.id] = now;
  pass.doorbells.push_back(i);
}

void first_pass(AppState& app, Monotonic now, std::optional<std::size_t> only) {
  const std::optional<network::Key32> ours = tick_device_key(app);
  const std::vector<types::SiblingDevice> siblings = types::fleet_sibling_devices(app.contacts);
  FirstPass pass;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (only && *only != i) continue;
    types::Contact& c = app.contacts[i];
    if (c.locked_out) continue;
    age_path_and_count_traverse(c, now);
    nudge_ceremony(app, i, !types::ceremony_owned_elsewhere(c, ours, siblings), now, pass);
  }
  if (ours) {
    for (std::size_t i : pass.doorbells) {
      const types::Contact& c = app.contacts[i];
      info("DOORBELL: {} ceremony parked with no path and no traffic \u2014 ringing",
           {LogValue::of_text(tick_short_id(c))});
      if (app.ring_doorbell) app.ring_doorbell(app, c.identity_hash);
    }
  }
  for (std::size_t i : pass.refires) {
    info("CLUTCH: {} still has no offer from the peer after {} reachable ping cycles \u2014 re-firing ours",
         {LogValue::of_text(tick_short_id(app.contacts[i])), LogValue::of_unsigned(kOfferlessCycles + 1)});
    app.contacts[i].round.offer_sent = false;
    resend_clutch_offer(app, i);
  }
}

// --- Pings ---

bool ping_due(AppState& app, const types::Contact& c, Monotonic now) {
  if (!c.last_ping_at) return true;
  if (*c.last_ping_at > now) return false;
  const Monotonic::duration elapsed = now - *c.last_ping_at;
  if (c.sibling && !c.presence_heard) return elapsed >= kUnseenSiblingPing;
  const bool online_recently = c.last_pong && (*c.last_pong > now || now - *c.last_pong < kOnlineRecent);
  if (online_recently && has_validated_path(c)) return elapsed >= kOnlinePathPing;
  const auto interval = std::chrono::duration<double>(ping_interval(c.ping_backoff)) * (0.5 + 0.5 * unit_draw(app));
  return elapsed >= interval;
}

// Whether the contact's conversation has anyone but us in it.
bool has_remote(AppState& app, const types::Contact& c) {
  const auto pid = types::party_id(app.identity, c.sibling);
  return pid && types::remote_participant_count(c, *pid) != 0;
}

// The addresses to probe: the validated path, else the ranked candidates with
// `ip` after them, never an unspecified one.
std::vector<SocketAddr> punch_list(const types::Contact& c) {
  if (has_validated_path(c)) return {c.validated_path->addr};
  std::vector<SocketAddr> list;
  for (const RankedAddress& r : contact_ranked_addresses(c)) list.push_back(r.addr);
  if (c.ip && std::ranges::find(list, *c.ip) == list.end()) list.push_back(*c.ip);
  std::erase_if(list, [](const SocketAddr& a) { return a.is_unspecified(); });
  if (!list.empty()) {
    std::string listed;
    for (const SocketAddr& a : list) listed += (listed.empty() ? "" : " , ") + a.to_text();
    info("PUNCH: {} probing {}", {LogValue::of_text(tick_short_id(c)), LogValue::of_text(std::move(listed))});
  }
  return list;
}

// Pings one due contact with a device key; whether any ping went out.
bool ping_due_contact(const types::Contact& c, bool first_contact, const LocalIpSource& ours,
                      base::Sender<PingRequest>& pings) {
  std::optional<SocketAddr> lan;
  if (c.lan_ip && c.lan_port) lan = SocketAddr::v4(*c.lan_ip, *c.lan_port);
  std::vector<SocketAddr> candidates = punch_list(c);
  std::vector<network::Key32> relay = contact_relay_keys(c, ours);
  bool sent = false;
  // The lists and the first-contact flag travel with the first send only.
  auto send = [&](const SocketAddr& to) {
    PingRequest r{{}, {}, to, device_key_for_addr(c.devices, to, *c.pubkey), false};
    if (!sent) {
      // Each probe names the device whose entry lists its address.
      for (const SocketAddr& a : candidates) r.candidate_keys.push_back(device_key_for_addr(c.devices, a, *c.pubkey));
      r.candidates = std::move(candidates);
      r.relay_keys = std::move(relay);
      r.push_pong = first_contact;
    }
    (void)pings.send(std::move(r));
    sent = true;
  };
  if (has_validated_path(c) && c.validated_path->addr != lan && c.validated_path->addr != c.ip) {
    send(c.validated_path->addr);
  }
  if (lan) {
    send(*lan);
    if (c.ip && *c.ip != *lan) send(*c.ip);
  } else if (c.ip) {
    send(*c.ip);
  } else if (!sent && !relay.empty()) {
    (void)pings.send(PingRequest{{}, std::move(relay), SocketAddr::v4({0, 0, 0, 0}, 0), *c.pubkey, first_contact});
    sent = true;
  }
  for (const types::ContactDevice& d : c.devices) {
    if (d.device_key == *c.pubkey || d.device_key == c.active_device) continue;
    for (const auto& at : {d.public_addr, d.lan_addr}) {
      if (at) (void)pings.send(PingRequest{{}, {}, *at, d.device_key, false});
    }
  }
  return sent;
}

void ping_due_contacts(AppState& app, Monotonic now) {
  if (!app.network_requests) return;
  const LocalIpSource ours = our_local_ip_once(app);
  std::size_t pinged = 0;
  for (types::Contact& c : app.contacts) {
    if (!has_remote(app, c) || !ping_due(app, c, now)) continue;
    c.last_ping_at = now;
    c.ping_backoff = static_cast<std::uint8_t>(std::min<int>(c.ping_backoff + 1, kMaxBackoff));
    bool first_contact = false;
    if (c.sibling && c.pubkey) first_contact = app.pinged_sibling_keys.insert(*c.pubkey).second;
    if (c.pubkey && ping_due_contact(c, first_contact, ours, app.network_requests->ping)) ++pinged;
  }
  if (pinged > 0) info("Status: pinged {} contact(s)", {LogValue::of_unsigned(pinged)});
}

// --- The LAN beacon and the Wi-Fi Direct open house ---

void send_lan_beacon(AppState& app) {
  if (!app.network_requests || !app.identity.user_identity_seed || !app.lookup.query || !app.live_session) return;
  network::status::LanBeaconRequest beacon;
  std::copy_n(app.live_session->parts[kHandleHashPart].span().begin(), 32, beacon.provenance.begin());
  beacon.port = app.lookup.query->port();
  (void)app.network_requests->lan_beacons.send(beacon);
  const network::WfdStatus group = app.services->wfd().status();
  if (group.role == 0) {
    beacon.target = SocketAddr::v4(group.owner, kGroupOwnerBeaconPort);
    (void)app.network_requests->lan_beacons.send(beacon);
  }
}

// The add flow's open house (listening for a friend added off-grid) ends once
// the user leaves the add flow.
void leave_add_friend_open_house(AppState& app) {
  if (!app.offgrid_hash || app.screen.is(ScreenTag::ready) || app.screen.is(ScreenTag::searching)) return;
  info("add-friend: left the add flow with the open house armed \u2014 disarming");
  app.offgrid_hash.reset();
  if (!app.open_house_armed) network::wfd_on_group(app.services->wfd(), false);
}

// A friend we cannot reach while the relay pipe is down arms the open house;
// a group whose friends all went silent is removed.
void open_house(AppState& app) {
  bool stranded = false, on_group = false, live_on_group = false;
  for (const types::Contact& c : app.contacts) {
    if (c.sibling) continue;
    stranded = stranded || (!has_validated_path(c) && !c.online);
    on_group = on_group || c.wfd_addr.has_value();
    live_on_group = live_on_group || (c.wfd_addr && c.online);
  }
  network::WfdState& wfd = app.services->wfd();
  if (on_group && !live_on_group && wfd.group_state() == network::WfdGroupState::up) {
    info("WFD: drained + silent \u2014 removing group");
    (void)network::wfd_remove_group_if_up(wfd);
  } else if (stranded && !app.services->relay_pipe_live()->load()) {
    if (!std::exchange(app.open_house_armed, true)) {
      info("WFD: stranded/metered \u2014 arming the open house (universal token)");
    }
    network::wfd_open_house_credentials(wfd);
  } else if (std::exchange(app.open_house_armed, false) && !app.offgrid_hash) {
    info("WFD: no longer stranded/metered \u2014 disarming the open house");
    network::wfd_on_group(wfd, false);
  }
}

// --- The ceremony proof ---

// While a reachable peer has not sent its proof, ours gets one more re-send per
// cycle once the last ones are spent, for at most 40 cycles; then it is given
// up (the peer answers but cannot place our proof).
void refill_proof_resends(AppState& app) {
  for (types::Contact& c : app.contacts) {
    types::CeremonyRound& r = c.round;
    if (!c.online || c.clutch_state != types::ClutchState::AwaitingProof || !r.eggs_produced || !r.ceremony_id ||
        r.proof_resends_left != 0 || c.proof_given_up) {
      continue;
    }
    if (c.proof_cycles < kProofCycles) {
      ++c.proof_cycles;
      r.proof_resends_left = 1;
      continue;
    }
    c.proof_given_up = true;
    r.eggs_produced = false;
    info("CLUTCH: giving up proof retransmit to {} \u2014 peer answers but can't place our proof (stale identity / "
         "re-genesis?); remove & re-add to fix",
         {LogValue::of_text(tick_short_id(c))});
  }
}

// A round we drive that waits for the peer's proof with nothing of ours left
// to send (given up, or no proof and the round older than 600 s) while the peer
// is online is dropped, so that a fresh round can start.
void expire_zombie_rounds(AppState& app) {
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  const std::optional<network::Key32> ours = tick_device_key(app);
  const std::vector<types::SiblingDevice> siblings = types::fleet_sibling_devices(app.contacts);
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    types::Contact& c = app.contacts[i];
    const types::CeremonyRound& r = c.round;
    if (!c.online || c.clutch_state != types::ClutchState::AwaitingProof) continue;
    if (types::ceremony_owned_elsewhere(c, ours, siblings)) continue;
    const bool stale = !r.round_opened_at || now - *r.round_opened_at > kZombieRoundTicks;
    const bool zombie = c.proof_given_up || (!r.eggs_produced && r.proof_resends_left == 0 && stale);
    if (!zombie) continue;
    info("CLUTCH: {} zombie round expired \u2014 AwaitingProof with nothing left to send and the peer silent; "
         "discarding for a fresh ceremony",
         {LogValue::of_text(tick_short_id(c))});
    reset_round(app, c);
    c.proof_cycles = 0;
    c.proof_given_up = false;
    (void)app::era::save_contact_now(app, c);
    // As for a round that cannot be read back: both sides start over.
    if (app.ceremony_rekey) app.ceremony_rekey(app, i);
  }
}

// Our proof again to each contact with retransmissions left, each one counted
// down; never while a durable write is in flight, since the first proof of a
// round may leave only once its chains are stored.
void retransmit_proofs(AppState& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr || !app.identity.user_identity_seed || !app.network_requests ||
      app.network_requests->clutch_complete.is_closed()) {
    return;
  }
  if (app.durable_writes && app.durable_writes->pending() > 0) return;
  for (types::Contact& c : app.contacts) {
    types::CeremonyRound& r = c.round;
    if (r.proof_resends_left == 0) continue;
    if (!r.eggs_produced || !r.ceremony_id) {
      r.proof_resends_left = 0;
      continue;
    }
    if (!c.pubkey || !contact_best_addrs(c)) continue;
    const std::optional<types::Id32> ours = round_party_key(app, c);
    if (!ours) continue;
    const types::Id32 parties[] = {*ours, c.identity_key};
    (void)app.network_requests->clutch_complete.send(completion_request(
        c, types::conversation_token(parties), *r.ceremony_id, r.our_proof, *keys, SocketAddr::v4({0, 0, 0, 0}, 0)));
    --r.proof_resends_left;
    info("CLUTCH: Retransmitted proof to {} ({} resends left)",
         {LogValue::of_text(tick_short_id(c)), LogValue::of_unsigned(r.proof_resends_left)});
    if (r.proof_resends_left == 0 && c.clutch_state == types::ClutchState::Complete) r.eggs_produced = false;
  }
}

}  // namespace

double unit_draw(AppState& app) {
  const std::uint64_t r = app.ui_random ? app.ui_random() : 0;
  return static_cast<double>(r >> 11) * 0x1.0p-53;
}

std::chrono::seconds ping_interval(std::uint8_t backoff) {
  return std::chrono::seconds(60) * (1 << std::min(backoff, kMaxBackoff));
}

void network_tick(AppState& app, std::optional<std::size_t> only) {
  const Monotonic now = app.clock().monotonic_now();
  first_pass(app, now, only);
  ping_due_contacts(app, now);
  send_lan_beacon(app);
  leave_add_friend_open_house(app);
  open_house(app);
  refill_proof_resends(app);
  expire_zombie_rounds(app);
  retransmit_proofs(app);
}

}  // namespace qorvat::app::sync
