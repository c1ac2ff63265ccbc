/*
 * Takes a round from finished key pairs to the start of its completion. check_clutch_keygens
 * drains the keygen channel, wipes results that are no longer wanted and installs the others;
 * advance_round then publishes our offer, derives the ceremony id and collects due work in a
 * RoundWork. start_round_work launches that work only after the contacts have been updated.
 * resume_round enters the same path without new keys, and start_rekey opens a new round that later
 * returns through the channel. The in-flight flags are set when work is queued, which keeps a
 * second pass from queueing it again.
 */
#include "qorvat/app/ceremony/keygen_results.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/types/ceremony_record.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/ceremony/clutch_workers.hpp"
#include "qorvat/app/ceremony/offer_sends.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;
using types::Id32;

LogValue keygen_hex(const Id32& v) { return LogValue::of_text(base::to_hex(base::ByteView(v).first(4))); }
LogValue round_tag(const types::Contact& c) { return LogValue::of_text(ceremony_label(c)); }

types::ClutchSlot* slot_of(types::Contact& c, const Id32& party) {
  auto it = std::find_if(c.round.slots.begin(), c.round.slots.end(),
                         [&](const types::ClutchSlot& s) { return s.party == party; });
  return it == c.round.slots.end() ? nullptr : &*it;
}

// One secret is enough because each slot stands for one direction: ours gets encapsulation
// secrets, the peer's gets decapsulation secrets.
bool slot_complete(const types::ClutchSlot& s) { return s.offer && (s.decap_secrets || s.encap_secrets); }

// `now` less `since`, never below zero.
std::int64_t elapsed_ticks(std::int64_t now, std::int64_t since) { return now > since ? now - since : 0; }

// Used on each path that discards a result, so that unused secret keys are overwritten.
void drop_result(types::ClutchKeygenResult& r) { types::zeroize_clutch_keypairs(r.keypairs); }

// After parked the caller resets the round; for deferred the gate has already done so. In both
// cases the new key pairs are wiped.
enum class Gate : std::uint8_t { proceed, parked, deferred };

// A friend whose ceremony another live device of ours drives, offered to us:
// park while the owner's claim is fresh, defer one time to live while a lower
// device of ours is live, else claim the ceremony here.
Gate ownership_gate(AppState& app, types::Contact& c, const Id32& our_device,
                    const std::vector<types::SiblingDevice>& siblings, RoundWork& work) {
  const types::ClutchSlot* theirs = slot_of(c, c.identity_key);
  // Without an offer from the friend there is no reason to take the ceremony from its owner.
  if (theirs == nullptr || !theirs->offer) return Gate::parked;
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  // A claim exactly kRoundTtlTicks old still counts as fresh. So does one stamped in the future,
  // because the elapsed time is clamped to zero.
  if (elapsed_ticks(now, c.roster_updated) <= kRoundTtlTicks) {
    info("CLUTCH \u00a74.2: {} offered here but the named owner claimed recently \u2014 parking, the owner's round "
         "carries the ceremony",
         {round_tag(c)});
    return Gate::parked;
  }
  const bool lower_live = std::any_of(siblings.begin(), siblings.end(), [&](const types::SiblingDevice& s) {
    // A sibling whose presence was never heard counts as live, so an unknown lower device also
    // delays our claim.
    return (s.online || !s.presence_heard) && s.device_key < our_device;
  });
  if (lower_live) {
    // Monotonic time, so a change to the wall clock neither shortens nor stretches the wait.
    const base::Clock::Monotonic mono = app.clock().monotonic_now();
    if (!c.round.claim_deferred_since) c.round.claim_deferred_since = mono;
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(mono - *c.round.claim_deferred_since);
    if (waited < kClaimDeferral) {
      info("CLUTCH \u00a74.2: {} offered here but a lower fleet device is online \u2014 deferring the claim one TTL, its "
           "round carries the ceremony",
           {round_tag(c)});
      reset_round(app, c);
      return Gate::deferred;
    }
  }
  c.round.claim_deferred_since.reset();
  info("CLUTCH \u00a74.2: {} offered at THIS device and the named owner has been silent past the round TTL \u2014 "
       "claiming the ceremony",
       {round_tag(c)});
  // The claim is made in memory and stamped as new; roster_changed makes start_round_work push it
  // to the fleet.
  c.ceremony_owner = our_device;
  c.owner_woven = false;
  c.roster_updated = now;
  work.roster_changed = true;
  return Gate::proceed;
}

// 2 when the contact's own device reports braid 2 or more.
std::uint8_t round_braid(const types::Contact& c) {
  // A missing pubkey or a device not in the list gives 1, and anything above 2 is capped: a
  // reported 3 becomes 2.
  if (!c.pubkey) return 1;
  const auto it = std::find_if(c.devices.begin(), c.devices.end(),
                               [&](const types::ContactDevice& d) { return d.device_key == *c.pubkey; });
  return it != c.devices.end() && it->braid >= 2 ? 2 : 1;
}

void compute_ceremony_id(types::Contact& c, const Id32& our_party) {
  c.round.ceremony_id = types::ceremony_id_digest(our_party, c.identity_key, c.round.offer_provenances);
  // The count belongs to the previous id, so it starts again with each new one.
  c.round.id_mismatch_count = 0;
}

network::SocketAddr peer_addr(const types::Contact& c) {
  return c.ip.value_or(network::SocketAddr::v4({0, 0, 0, 0}, 0));
}

// Puts our offer into our slot and sends it to the peer, once per round.
void store_and_send_offer(AppState& app, std::size_t i, const Id32& our_party) {
  types::Contact& c = app.contacts[i];
  if (!c.round.keypairs) return;
  if (types::ClutchSlot* mine = slot_of(c, our_party)) {
    // Filled in on every call, even if the offer went out long ago, because the completion check
    // needs it in our slot.
    mine->offer = types::public_half(*c.round.keypairs);
    info("CLUTCH: Stored local offer in local slot for {}", {round_tag(c)});
  } else {
    info("CLUTCH: Could not find local slot for {} - handle_hash mismatch?", {round_tag(c)});
  }
  // Already sent: the round is only saved again, and no second offer is built.
  if (c.round.offer_sent) {
    post_round_store(app, c);
    return;
  }
  // The time comes from the opening of the round and not from the clock, so an offer rebuilt on a
  // later attempt carries the same time.
  auto offer = build_round_offer(app, c, our_party, c.round.round_opened_at.value_or(0));
  if (!offer) {
    info("CLUTCH: Failed to build offer QXD for {}: {}", {round_tag(c), LogValue::of_text(offer.error())});
    post_round_store(app, c);
    return;
  }
  (void)types::record_offer_provenance(c, offer->provenance, true);
  // On disk before any offer made from these keys can leave.
  store_round_now(app, c);
  // On failure offer_sent stays false, so the next advance_round builds the offer and tries again.
  if (!send_offer_request(app, c, std::move(offer->doc))) return;
  c.round.offer_sent = true;
  info("CLUTCH: Sent offer to {} (prov={}...)", {round_tag(c), keygen_hex(offer->provenance)});
}

}  // namespace

bool round_slots_full(const types::CeremonyRound& round) {
  // The empty check is needed because all_of is true for an empty range, which would make a round
  // without slots look complete.
  return !round.slots.empty() && std::all_of(round.slots.begin(), round.slots.end(), slot_complete);
}

// Null means the round may complete; otherwise the text of the first matching reason goes into the
// log.
const char* completion_refusal(const types::Contact& c) {
  const types::CeremonyRound& r = c.round;
  if (r.eggs_produced) return "this round already produced its eggs";
  // A contact past Pending without key pairs has finished its round. One still Pending passes this
  // test even without them.
  if (c.clutch_state != types::ClutchState::Pending && !r.keypairs) return "no round is open (completed, keypairs retired)";
  if (r.encap_in_flight) return "our encap is still in flight";
  if (r.completion_running) return "its completion is already running";
  return nullptr;
}

// Packs an address into a fixed-size id: the first byte holds the length, the encoded form follows
// and the rest stays zero. A form of 6 bytes gives a 6 and then fills bytes 1 to 6. The form must
// leave room for the length byte.
types::Id32 encap_address_record(const network::SocketAddr& addr) {
  const base::Bytes form = network::encode_socket_addr(addr);
  Id32 record{};
  record[0] = static_cast<std::uint8_t>(form.size());
  std::copy(form.begin(), form.end(), record.begin() + 1);
  return record;
}

std::optional<network::SocketAddr> address_of_record(const types::Id32& record) {
  // Checked before the subspan, which would otherwise run past the end: in a 32-byte record a
  // length of 31 is accepted and 32 is refused.
  if (record[0] > record.size() - 1) return std::nullopt;
  return network::decode_socket_addr(base::ByteView(record).subspan(1, record[0]));
}

// Safe to repeat for the same round, since each step tests whether it is still due. It only queues
// work, so the caller has to pass the RoundWork to start_round_work. True means that a completion
// was queued.
bool advance_round(AppState& app, std::size_t i, const Id32& our_party, RoundWork& work) {
  types::Contact& c = app.contacts[i];
  const zemk::DeviceSigner* keys = app.services->device_keys();
  // While we own the ceremony, every step renews our stamp, so other devices of the fleet keep
  // seeing a fresh claim in ownership_gate.
  if (!c.sibling && keys != nullptr && c.ceremony_owner == keys->ed25519_public_key()) {
    c.roster_updated = qxd::OrvenTime::now(app.clock());
    work.roster_changed = true;
  }
  if (c.round.slots.empty()) types::new_ceremony_state(c, our_party);
  const types::ClutchSlot* theirs_then = slot_of(c, c.identity_key);
  const bool their_offer = theirs_then != nullptr && theirs_then->offer.has_value();
  store_and_send_offer(app, i, our_party);
  types::CeremonyRound& r = c.round;
  const std::size_t provenances = r.offer_provenances.size();
  // Needs an offer provenance from each side. Ours is recorded by store_and_send_offer, which is
  // why that call comes first.
  if (!r.ceremony_id && provenances >= 2) {
    compute_ceremony_id(c, our_party);
    info("CLUTCH: Computed ceremony_id for {} from {} offer provenances",
         {round_tag(c), LogValue::of_unsigned(provenances)});
  }
  const types::ClutchSlot* mine = slot_of(c, our_party);
  // Our response is due once their offer is here and we have neither secrets nor an encapsulation
  // under way.
  if (their_offer && (mine == nullptr || !mine->encap_secrets) && !r.encap_in_flight) {
    const types::ClutchSlot* theirs = slot_of(c, c.identity_key);
    if (!r.ceremony_id) {
      info("CLUTCH: Keypairs ready for {} - need ceremony_id for KEM response (have {} offer provenances)",
           {round_tag(c), LogValue::of_unsigned(provenances)});
    } else if (theirs != nullptr && theirs->offer) {
      const Id32 parties[] = {our_party, c.identity_key};
      // Raised at queueing time; until it is cleared, completion_refusal also holds the round
      // back.
      r.encap_in_flight = true;
      work.encaps.push_back({*theirs->offer,
                             {encap_address_record(peer_addr(c)), c.id, *r.ceremony_id, types::conversation_token(parties)}});
      info("CLUTCH: Will spawn KEM encapsulation for {} (post-keygen)", {round_tag(c)});
    }
  }
  // A response that arrived before our key pairs were ready waits here, as it cannot be
  // decapsulated without them.
  if (r.queued_kem_response) {
    if (!r.ceremony_id && r.offer_provenances.size() >= 2) {
      compute_ceremony_id(c, our_party);
      info("CLUTCH: Computed ceremony_id for {} while draining queued KEM", {round_tag(c)});
    }
    if (!r.decap_in_flight && r.keypairs) {
      r.decap_in_flight = true;
      work.decaps.push_back({c.id, std::move(*r.queued_kem_response), *r.keypairs});
      // Moving from the optional's value leaves the optional engaged, so it has to be reset or the
      // same response would be drained again.
      r.queued_kem_response.reset();
      info("CLUTCH: Spawning decap for queued KEM from {}", {round_tag(c)});
    }
  }
  // Reached with full slots when the secrets were already present, for instance in a resumed
  // round.
  if (!round_slots_full(r)) return false;
  const char* reason = completion_refusal(c);
  if (reason != nullptr) {
    info("CLUTCH: slots complete for {} after keygen but {} \u2014 not completing the round again",
         {round_tag(c), LogValue::of_text(reason)});
    return false;
  }
  info("CLUTCH: All slots complete for {} after keygen - triggering ceremony completion", {round_tag(c)});
  // Stores the index, so app.contacts must keep its order until start_round_work has run.
  work.completions.push_back(i);
  return true;
}

void start_round_work(AppState& app, RoundWork& work) {
  for (RoundWork::Encap& e : work.encaps) spawn_kem_encap(app, std::move(e.peer), e.caller);
  for (RoundWork::Decap& d : work.decaps) {
    spawn_kem_decap(app, d.contact_id, std::move(d.response), d.ours);
    // The spawned thread has its own copy by now, so this one can be wiped.
    types::zeroize_clutch_keypairs(d.ours);
  }
  for (std::size_t i : work.completions) start_ceremony_completion(app, i);
  if (work.roster_changed) sync::spawn_fleet_push(app);
  // Leaves the work empty, so passing it in again starts nothing.
  work = RoundWork{};
}

// Without an identity, device keys or channels it returns false before reading, and the results
// stay queued for a later call. True means a round was advanced, parked or deferred; results that
// were merely discarded do not count.
bool check_clutch_keygens(AppState& app) {
  const std::optional<Id32> identity = types::party_id(app.identity, false);
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (!identity || keys == nullptr || !app.worker_channels) return false;
  const Id32 our_device = keys->ed25519_public_key();
  RoundWork work;
  bool acted = false;
  while (auto result = app.worker_channels->keygen.rx.try_recv()) {
    info("CLUTCH: Processing keygen result for contact_id {}...", {keygen_hex(result->contact_id)});
    const std::vector<types::SiblingDevice> siblings = types::fleet_sibling_devices(app.contacts);
    const auto it = std::find_if(app.contacts.begin(), app.contacts.end(),
                                 [&](const types::Contact& c) { return c.id == result->contact_id; });
    // The contact may have been removed while its keys were being made.
    if (it == app.contacts.end()) {
      info("CLUTCH: Keygen result contact_id {}... not found in contacts!", {keygen_hex(result->contact_id)});
      drop_result(*result);
      continue;
    }
    const std::size_t i = static_cast<std::size_t>(it - app.contacts.begin());
    types::Contact& c = *it;
    // Between our own devices the party id comes from the device key, since the identity would not
    // tell them apart; friends see the identity.
    const Id32 our_party = c.sibling ? types::sibling_party_id(our_device) : *identity;
    // Cleared ahead of the discards below, so none of them leaves the contact waiting for a keygen
    // that is over.
    c.keygen_in_flight = false;
    if (types::remote_participant_count(c, our_party) == 0) {
      info("CLUTCH: keygen result for zero-remote conversation {} \u2014 discarded (nothing to exchange)", {round_tag(c)});
      drop_result(*result);
      continue;
    }
    if (c.clutch_state == types::ClutchState::Complete) {
      info("CLUTCH: keygen result for {} \u2014 discarded, chains already adopted (Complete)", {round_tag(c)});
      drop_result(*result);
      continue;
    }
    if (!c.sibling && c.ceremony_owner && *c.ceremony_owner != our_device &&
        types::ceremony_owned_elsewhere(c, our_device, siblings)) {
      const Gate gate = ownership_gate(app, c, our_device, siblings, work);
      if (gate != Gate::proceed) {
        if (gate == Gate::parked) {
          info("CLUTCH \u00a74.2: dropping keygen result for {} \u2014 round was parked while keygen ran", {round_tag(c)});
          reset_round(app, c);
        }
        drop_result(*result);
        acted = true;
        continue;
      }
    }
    // Earlier key pairs are wiped before they are overwritten.
    if (c.round.keypairs) types::zeroize_clutch_keypairs(*c.round.keypairs);
    c.round.keypairs = std::move(result->keypairs);
    c.round.keypairs->braid = round_braid(c);
    c.round.round_opened_at = qxd::OrvenTime::now(app.clock());
    acted = true;
    advance_round(app, i, our_party, work);
  }
  // Read before start_round_work, which empties the work.
  const bool completing = !work.completions.empty();
  // Launched once for the whole batch, so many claims in one drain cause a single fleet push.
  start_round_work(app, work);
  return acted || completing;
}

// Works with whatever the round already holds: without key pairs no offer is stored or sent,
// though other steps may still go ahead. The index must be valid.
void resume_round(AppState& app, std::size_t i) {
  if (!app.worker_channels || app.services->device_keys() == nullptr) return;
  const std::optional<Id32> ours = round_party_key(app, app.contacts[i]);
  if (!ours) return;
  RoundWork work;
  advance_round(app, i, *ours, work);
  start_round_work(app, work);
}

void start_rekey(AppState& app, std::size_t i) {
  const std::optional<Id32> identity = types::party_id(app.identity, false);
  if (!identity) return;
  types::Contact& c = app.contacts[i];
  const Id32 id = c.id;
  reset_round(app, c);
  // With the friendship id gone, decide_era_weave has no chains to look up and cannot weave the
  // old era.
  c.friendship_id.reset();
  types::new_ceremony_state(c, *identity);
  if (app.spawners.clutch_keygen) {
    // Set before the spawn, and cleared by check_clutch_keygens when the result arrives.
    c.keygen_in_flight = true;
    c.keygen_handle = app.spawners.clutch_keygen(id);
  }
  if (!app.storage) return;
  // A failed save is only logged; the re-key goes on in memory.
  if (auto saved = app::era::save_contact_now(app, c); !saved) {
    info("CLUTCH: re-key contact save failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(saved.error()))});
  }
}

}  // namespace qorvat::app
