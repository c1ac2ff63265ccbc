#include "qorvat/ui/qorvat_app/sync/network_tick.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/network/wfd/wfd_state.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/types/ceremony_record.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/ceremony/ceremony_adoption.hpp"
#include "qorvat/ui/qorvat_app/ceremony/offer_sends.hpp"
#include "qorvat/ui/qorvat_app/ceremony/round_store.hpp"
#include "qorvat/ui/qorvat_app/jobs/durable_writes.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/sync/contact_reach.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui::sync {

namespace {

using logging::LogValue;
using network::SocketAddr;
using network::status::PingRequest;
using Monotonic = base::Clock::Monotonic;

constexpr std::uint8_t kMaxBackoff = 6;
// Reachable cycles without the peer's offer after which ours is sent again.
constexpr std::uint8_t kOfferlessCycles = 5;
// Cycles that each give our proof one more re-send while the peer's is awaited.
constexpr std::uint16_t kProofCycles = 40;
// An awaiting round with nothing left to send is dropped once it is older than this.
constexpr std::int64_t kZombieRoundTicks = 600 * qxd::OrvenTime::ticks_per_second;

using logging::info;

std::string short_id(const types::Contact& c) { return base::to_hex(base::ByteView(c.identity_hash).first(4)); }

std::optional<network::Key32> our_device_key(QorvatApp& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr) return std::nullopt;
  return keys->ed25519_public_key();
}

bool ping_due(QorvatApp& app, const types::Contact& c, Monotonic now) {
  if (!c.last_ping_at) return true;
  if (*c.last_ping_at > now) return false;
  const auto interval = std::chrono::duration<double>(ping_interval(c.ping_backoff)) * (0.5 + 0.5 * unit_draw(app));
  return now - *c.last_ping_at >= interval;
}

// Whether the contact's conversation has anyone but us in it.
bool has_remote(QorvatApp& app, const types::Contact& c) {
  const auto pid = types::party_id(app.identity, c.sibling);
  return pid && types::remote_participant_count(c, *pid) != 0;
}

// The key of the device heard at `to`, else the contact's device key.
network::Key32 device_key_for(const types::Contact& c, const SocketAddr& to) {
  for (const types::ContactDevice& d : c.devices) {
    if (d.public_addr == to || d.lan_addr == to) return d.device_key;
  }
  return *c.pubkey;
}

// Pings one due contact; whether any ping went out.
bool ping_contact(const types::Contact& c, bool first_contact, base::Sender<PingRequest>& pings) {
  std::vector<SocketAddr> candidates;
  if (c.ip && !c.ip->is_unspecified()) candidates.push_back(*c.ip);
  if (!candidates.empty()) {
    std::string listed;
    for (const SocketAddr& a : candidates) listed += (listed.empty() ? "" : " , ") + a.to_text();
    info("PUNCH: {} probing {}", {LogValue::of_text(short_id(c)), LogValue::of_text(std::move(listed))});
  }
  std::vector<network::Key32> relay = {*c.pubkey};
  bool sent = false;
  // The lists and the first-contact flag travel with the first send only.
  auto send = [&](const SocketAddr& to, const network::Key32& key) {
    PingRequest r{{}, {}, to, key, false};
    if (!sent) {
      r.candidates = std::move(candidates);
      r.relay_keys = std::move(relay);
      r.push_pong = first_contact;
    }
    (void)pings.send(std::move(r));
    sent = true;
  };
  if (c.ip) {
    send(*c.ip, device_key_for(c, *c.ip));
  } else {
    send(SocketAddr::v4({0, 0, 0, 0}, 0), *c.pubkey);
  }
  for (const types::ContactDevice& d : c.devices) {
    if (d.device_key == *c.pubkey) continue;
    for (const auto& at : {d.public_addr, d.lan_addr}) {
      if (at) (void)pings.send(PingRequest{{}, {}, *at, d.device_key, false});
    }
  }
  return sent;
}

// A validated path counts as direct for 120 s.
void age_validated_path(types::Contact& c, Monotonic now) {
  if (!c.validated_path || !c.validated_path->at) return;
  if (now >= *c.validated_path->at && now - *c.validated_path->at >= std::chrono::seconds(120)) {
    c.validated_path->at.reset();
  }
}

void ping_due_contacts(QorvatApp& app, Monotonic now, std::optional<std::size_t> only) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (!only || *only == i) age_validated_path(app.contacts[i], now);
  }
  if (!app.network_requests) return;
  std::size_t pinged = 0;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    types::Contact& c = app.contacts[i];
    if (only && *only != i) continue;
    if (!has_remote(app, c) || !ping_due(app, c, now)) continue;
    c.last_ping_at = now;
    c.ping_backoff = static_cast<std::uint8_t>(std::min<int>(c.ping_backoff + 1, kMaxBackoff));
    bool first_contact = false;
    if (c.sibling && c.pubkey) first_contact = app.pinged_sibling_keys.insert(*c.pubkey).second;
    if (c.pubkey && ping_contact(c, first_contact, app.network_requests->ping)) ++pinged;
  }
  if (pinged > 0) info("Status: pinged {} contact(s)", {LogValue::of_unsigned(pinged)});
}

bool peer_offer_held(const types::Contact& c) {
  return std::ranges::any_of(c.round.slots, [&](const types::ClutchSlot& s) {
    return s.party == c.identity_key && s.offer.has_value();
  });
}

// A peer we reach whose offer has not come while ours is out: past five such
// cycles our offer goes again (the first may have been lost).
void offer_waits(QorvatApp& app, std::optional<std::size_t> only) {
  const std::optional<network::Key32> ours = our_device_key(app);
  const std::vector<types::SiblingDevice> siblings = types::fleet_sibling_devices(app.contacts);
  std::vector<std::size_t> refire;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (only && *only != i) continue;
    types::Contact& c = app.contacts[i];
    if (c.locked_out) continue;
    const bool reachable = c.online || (c.validated_path && c.validated_path->at);
    const bool waiting = c.clutch_state == types::ClutchState::Pending && c.round.offer_sent && reachable &&
                         !peer_offer_held(c) && !types::ceremony_owned_elsewhere(c, ours, siblings);
    if (!waiting) {
      c.round.offerless_ping_cycles = 0;
      continue;
    }
    if (c.round.offerless_ping_cycles < 255) ++c.round.offerless_ping_cycles;
    if (c.round.offerless_ping_cycles <= kOfferlessCycles) continue;
    c.round.offerless_ping_cycles = 0;
    refire.push_back(i);
  }
  for (std::size_t i : refire) {
    info("CLUTCH: {} still has no offer from the peer after {} reachable ping cycles \u2014 re-firing ours",
         {LogValue::of_text(short_id(app.contacts[i])), LogValue::of_unsigned(kOfferlessCycles + 1)});
    app.contacts[i].round.offer_sent = false;
    resend_clutch_offer(app, i);
  }
}

// While a reachable peer has not sent its proof, ours gets one more re-send per
// cycle once the last ones are spent, for at most 40 cycles; then it is given
// up (the peer answers but cannot place our proof).
void refill_proof_resends(QorvatApp& app) {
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
         {LogValue::of_text(short_id(c))});
  }
}

// A round we drive that waits for the peer's proof with nothing of ours left
// to send (given up, or no proof and the round older than 600 s) while the peer
// is online is dropped, so that a fresh round can start.
void expire_zombie_rounds(QorvatApp& app) {
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  const std::optional<network::Key32> ours = our_device_key(app);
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
         {LogValue::of_text(short_id(c))});
    reset_round(app, c);
    c.proof_cycles = 0;
    c.proof_given_up = false;
    if (app.storage) (void)storage::save_contact(c, *app.storage);
    // As for a round that cannot be read back: both sides start over.
    if (app.ceremony_rekey) app.ceremony_rekey(app, i);
  }
}

// Our proof again to each contact with retransmissions left, each one counted
// down; never while a durable write is in flight, since the first proof of a
// round may leave only once its chains are stored.
void retransmit_proofs(QorvatApp& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr || !app.network_requests || app.network_requests->clutch_complete.is_closed()) return;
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
         {LogValue::of_text(short_id(c)), LogValue::of_unsigned(r.proof_resends_left)});
  }
}

void send_lan_beacon(QorvatApp& app) {
  if (!app.network_requests || !app.identity.user_identity_seed || !app.lookup.query || !app.live_session) return;
  network::status::LanBeaconRequest beacon;
  std::copy_n(app.live_session->parts[kHandleHashPart].span().begin(), 32, beacon.provenance.begin());
  beacon.port = app.lookup.query->port();
  (void)app.network_requests->lan_beacons.send(beacon);
}

// A friend we cannot reach while the relay pipe is down arms the open house,
// as does a friend added off-grid whom we listen for nearby (with no contact
// yet, nothing else would keep it armed).
void open_house(QorvatApp& app) {
  const bool stranded = app.offgrid_hash != nullptr ||
                        std::any_of(app.contacts.begin(), app.contacts.end(),
                                    [](const types::Contact& c) { return !c.sibling && !c.online; });
  network::WfdState& wfd = app.services->wfd();
  const bool armed = wfd.open_house().has_value();
  if (stranded && !app.services->relay_pipe_live()->load()) {
    if (!armed) info("WFD: stranded/metered \u2014 arming the open house (universal token)");
    network::wfd_open_house_credentials(wfd);
  } else if (armed) {
    info("WFD: no longer stranded/metered \u2014 disarming the open house");
    network::wfd_on_group(wfd, false);
  }
}

}  // namespace

double unit_draw(QorvatApp& app) {
  const std::uint64_t r = app.ui_random ? app.ui_random() : 0;
  return static_cast<double>(r >> 11) * 0x1.0p-53;
}

std::chrono::seconds ping_interval(std::uint8_t backoff) {
  return std::chrono::seconds(60) * (1 << std::min(backoff, kMaxBackoff));
}

void network_tick(QorvatApp& app, std::optional<std::size_t> only) {
  offer_waits(app, only);
  ping_due_contacts(app, app.clock().monotonic_now(), only);
  send_lan_beacon(app);
  open_house(app);
  refill_proof_resends(app);
  expire_zombie_rounds(app);
  retransmit_proofs(app);
}

}  // namespace qorvat::ui::sync
