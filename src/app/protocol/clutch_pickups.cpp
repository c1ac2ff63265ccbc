// The ceremony's KEM pickups, the completion check and the clutch drains.

#include "qorvat/app/protocol/clutch_pickups.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/clutch_secrets_wipe.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/ceremony/clutch_workers.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/app/ceremony/keygen_results.hpp"
#include "qorvat/app/ceremony/offer_sends.hpp"
#include "qorvat/app/avatars/avatar_grant.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/reach/contact_reach.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;
using types::Id32;

// Four bytes give eight hex digits, enough to tell ids apart in the log lines that use it.
std::string pickup_hex(const Id32& v) { return base::to_hex(base::ByteView(v).first(4)); }

// The index is written only when the contact is found. The pointer refers into app.contacts and
// holds only while that vector isn't resized or reordered.
types::Contact* pickup_contact(AppState& app, const Id32& id, std::size_t& index) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (app.contacts[i].id == id) {
      index = i;
      return &app.contacts[i];
    }
  }
  return nullptr;
}

types::ClutchSlot* pickup_slot(types::Contact& c, const Id32& party) {
  auto it = std::ranges::find(c.round.slots, party, &types::ClutchSlot::party);
  return it == c.round.slots.end() ? nullptr : &*it;
}

// Where a finished check records contacts whose completion starts at the end of the pass.
using Completions = std::vector<Id32>;

// Every slot holds its party's offer and at least one encapsulation: the
// round can complete unless something says it already does or did.
void completion_check(types::Contact& c, bool after_decap, Completions& out) {
  // Called after each applied encapsulation or decapsulation, whichever comes last. A round still
  // waiting for the other half leaves here silently.
  if (!round_slots_full(c.round)) return;
  const char* reason = completion_refusal(c);
  const LogValue who = LogValue::of_text(ceremony_label(c));
  if (reason != nullptr) {
    info(after_decap ? "CLUTCH: slots complete for {} after decap but {} \u2014 not completing the round again"
                     : "CLUTCH: slots complete for {} after KEM encap but {} \u2014 not completing the round again",
         {who, LogValue::of_text(reason)});
    return;
  }
  info(after_decap ? "CLUTCH: All slots complete for {} after decap - triggering ceremony completion"
                   : "CLUTCH: All slots complete for {} after KEM encap - triggering ceremony",
       {who});
  // Only the id is kept, because the start comes after the channel is drained and a pointer or
  // index might no longer fit by then.
  out.push_back(c.id);
}

void start_completions(AppState& app, const Completions& recorded) {
  for (const Id32& id : recorded) {
    std::size_t index = 0;
    // Each id is looked up anew, since starting one completion may change the contact list. A
    // contact that has gone is skipped.
    if (pickup_contact(app, id, index) != nullptr && app.clutch_starters.completion) {
      app.clutch_starters.completion(app, index);
    }
  }
}

// Where our KEM response goes: the device that sent their offer when we know
// its addresses, else the contact's own device at its best addresses.
struct ResponseTarget {
  Id32 device{};
  network::SocketAddr addr;
  std::optional<network::SocketAddr> alt;
};

// The LAN address goes first with the public one as alternate; a device with only a public address
// gets no alternate. A device with neither doesn't end the search, and when nothing fits the
// caller falls back to the contact's own key.
std::optional<ResponseTarget> offer_device_target(const types::Contact& c) {
  for (const types::ClutchSlot& s : c.round.slots) {
    if (!s.offer_device) continue;
    for (const types::ContactDevice& d : c.devices) {
      if (d.device_key != *s.offer_device) continue;
      if (d.lan_addr) return ResponseTarget{d.device_key, *d.lan_addr, d.public_addr};
      if (d.public_addr) return ResponseTarget{d.device_key, *d.public_addr, std::nullopt};
    }
  }
  return std::nullopt;
}

// Our KEM response for the network thread, and where it goes; none without the
// network thread or the contact's device key.
struct KemResponse {
  // Holds its own sender and finished request, so it can wait inside the round store's callback
  // without referring to the app or the contact.
  base::Sender<network::status::ClutchKemResponseRequest> to;
  network::status::ClutchKemResponseRequest request;
  std::string label;

  // Moves the request out, so it may be called only once.
  void send() {
    (void)to.send(std::move(request));
    info("CLUTCH: Sent KEM response to {}", {LogValue::of_text(label)});
  }
};

std::optional<KemResponse> kem_response(AppState& app, const types::Contact& c, const types::ClutchEncapResult& result,
                                        const zemk::DeviceSigner& device) {
  if (!app.network_requests || app.network_requests->clutch_kem_response.is_closed() || !c.pubkey) return std::nullopt;
  std::optional<ResponseTarget> target = offer_device_target(c);
  // The fallback stands even without a known address: addr then keeps its default value, and the
  // relay keys below still name the device.
  if (!target) {
    target = ResponseTarget{*c.pubkey, {}, std::nullopt};
    if (auto best = sync::contact_best_addrs(c)) {
      target->addr = best->primary;
      target->alt = best->alternate;
    }
  }
  network::status::ClutchKemResponseRequest request = kem_response_request(result.body);
  // Token and ceremony id come from the caller data the encapsulation was started with, not from
  // the contact's present state.
  request.tok = result.caller.conversation_token;
  request.provenance = result.caller.ceremony_id;
  request.signer_key = device.ed25519_public_key();
  request.signing_seed = base::Secret<32>(device.ed25519().seed());
  std::vector<Id32> keys = sync::contact_device_keys(c);
  // Puts the target first and keeps it from appearing twice: keys A, B, C with target B become B,
  // A, C. A target missing from the list is simply added in front.
  std::erase(keys, target->device);
  keys.insert(keys.begin(), target->device);
  request.relay_keys = std::move(keys);
  request.addr = target->addr;
  request.alt_addr = target->alt;
  request.device_key = target->device;
  return KemResponse{app.network_requests->clutch_kem_response, std::move(request), ceremony_label(c)};
}

// Applies one encapsulation result; true when it reached its contact's round.
void take_encap(AppState& app, types::ClutchEncapResult result, const zemk::DeviceSigner& device,
                Completions& completions) {
  info("CLUTCH: Processing KEM encap result for contact_id {}...", {LogValue::of_text(pickup_hex(result.caller.contact_id))});
  std::size_t index = 0;
  types::Contact* c = pickup_contact(app, result.caller.contact_id, index);
  if (c == nullptr) {
    info("CLUTCH: KEM encap result contact_id {}... not found in contacts!",
         {LogValue::of_text(pickup_hex(result.caller.contact_id))});
    types::wipe_clutch_secrets(result.secrets);
    return;
  }
  // An empty ceremony id also counts as a mismatch, so a result that arrives after the round was
  // cleared is dropped here with its secrets wiped.
  if (c->round.ceremony_id != result.caller.ceremony_id) {
    info("CLUTCH: KEM encap result is for round {}\u2026 but the slot is on {} \u2014 stale round, dropped",
         {LogValue::of_text(pickup_hex(result.caller.ceremony_id)),
          LogValue::of_text(c->round.ceremony_id ? pickup_hex(*c->round.ceremony_id) : std::string("none"))});
    types::wipe_clutch_secrets(result.secrets);
    return;
  }
  // Cleared only after the round check. A stale result must not clear the mark of an encapsulation
  // still running for the current round.
  c->round.encap_in_flight = false;
  const std::optional<Id32> own = round_party_key(app, *c);
  types::ClutchSlot* ours = own ? pickup_slot(*c, *own) : nullptr;
  std::optional<KemResponse> response = kem_response(app, *c, result, device);
  if (ours != nullptr) {
    // A later result for the same round replaces the earlier one, so the old secrets are wiped
    // before the move overwrites them.
    if (ours->encap_secrets) types::wipe_clutch_secrets(*ours->encap_secrets);
    ours->encap_secrets = std::move(result.secrets);
    // Set before the round is posted to the store, together with the secrets, so that what is
    // posted holds both.
    ours->sent_kem_response = result.body;
    // The response leaves once our secrets for it are on disk.
    post_round_store(app, *c, [response = std::move(response)]() mutable {
      if (response) response->send();
    });
  } else {
    types::wipe_clutch_secrets(result.secrets);
    if (response) response->send();
  }
  completion_check(*c, false, completions);
}

// The encapsulation a decapsulation result asks for, started once the pass is over.
struct QueuedEncap {
  // Holds copies, not references into the slot, because it is used after the drain, when later
  // results may have changed the round.
  types::ClutchPublicKeys peer;
  types::ClutchEncapCaller caller;
};

void take_decap(AppState& app, types::ClutchDecapResult result, std::optional<QueuedEncap>& queued,
                Completions& completions) {
  // Until the secrets are moved into the slot, each early return goes through this, except the one
  // for malformed material, which has no secrets to wipe.
  auto wipe = [&] {
    if (result.secrets) types::wipe_clutch_secrets(*result.secrets);
  };
  std::size_t index = 0;
  types::Contact* c = pickup_contact(app, result.contact_id, index);
  if (c == nullptr) {
    info("CLUTCH: decap result for a contact that no longer exists \u2014 dropped");
    return wipe();
  }
  const std::optional<Id32> own = round_party_key(app, *c);
  if (!own) {
    info("CLUTCH: decap result with no party id \u2014 dropped");
    return wipe();
  }
  types::CeremonyRound& r = c->round;
  r.decap_in_flight = false;
  const LogValue who = LogValue::of_text(ceremony_label(*c));
  // The prefix ties the result to the keypairs it was computed with. If the keys were generated
  // anew while the worker ran, the prefixes differ and the secrets don't belong to this round.
  if (!r.keypairs ||
      types::hqc_prefix(r.keypairs->pair(types::ClutchAlgorithm::hqc256).public_key) != result.our_hqc_prefix) {
    info("CLUTCH: decap result is for a superseded keypair generation of {} \u2014 dropped", {who});
    return wipe();
  }
  if (!result.secrets) {
    info("CLUTCH: KEM response carries malformed material \u2014 dropped (version skew?)");
    return;
  }
  types::ClutchSlot* theirs = pickup_slot(*c, c->identity_key);
  if (theirs == nullptr) return wipe();
  // The first decapsulation wins here, unlike encapsulation, where a newer result replaces the
  // older.
  if (theirs->decap_secrets) {
    info("CLUTCH: duplicate decap for {} \u2014 slot already holds their secrets, dropped", {who});
    return wipe();
  }
  theirs->decap_secrets = std::move(result.secrets);
  info("CLUTCH: Decapsulated KEM from {} - stored in slot", {who});
  types::ClutchSlot* ours = pickup_slot(*c, *own);
  // The completion check wants an offer in every slot, so our own public half is filled in if the
  // slot lacks it; otherwise the round would stay incomplete with all secrets present.
  if (ours != nullptr && !ours->offer && r.keypairs) {
    ours->offer = types::public_half(*r.keypairs);
    info("CLUTCH: Backfilled our own offer in local slot (on decap)");
  }
  // Our half of the exchange, once their offer is here and ours is not on its way.
  theirs = pickup_slot(*c, c->identity_key);
  // A missing slot of our own counts as missing secrets too.
  const bool ours_missing = ours == nullptr || !ours->encap_secrets;
  // At most one encapsulation is queued per pass, across all contacts. If one is already queued
  // for another contact, this round is left unmarked and not in flight.
  if (ours_missing && !r.encap_in_flight && !queued && r.ceremony_id && theirs->offer) {
    // Without a known IP the peer address is all zeros.
    queued = QueuedEncap{*theirs->offer,
                         types::ClutchEncapCaller{.peer_address = c->ip ? encap_address_record(*c->ip) : Id32{},
                                                  .contact_id = c->id,
                                                  .ceremony_id = *r.ceremony_id,
                                                  .conversation_token = session::contact_conversation_token(*c, *own)}};
    // Marked now although the work starts only after the drain, so a further result for this
    // contact in the same pass sees it as under way.
    r.encap_in_flight = true;
    info("CLUTCH: Spawning KEM encap for {} after decap", {who});
  }
  post_round_store(app, *c);
  completion_check(*c, true, completions);
}

}  // namespace

network::status::ClutchKemResponseRequest kem_response_request(const types::ClutchKemResponseBody& body) {
  using types::ClutchAlgorithm;
  network::status::ClutchKemResponseRequest r;
  // Both lookups use the same slot numbering: the KEM algorithms take the first kClutchKems slots
  // and index the ciphertexts directly, while the curves come after them and are shifted down by
  // that count to index the ephemerals.
  auto ct = [&](ClutchAlgorithm a) { return body.ciphertexts[types::secret_slot(a)]; };
  auto eph = [&](ClutchAlgorithm a) { return body.ephemerals[types::secret_slot(a) - types::kClutchKems]; };
  r.frodo976_ct = ct(ClutchAlgorithm::frodo976);
  r.frodo1344_ct = ct(ClutchAlgorithm::frodo1344);
  r.ntru701_ct = ct(ClutchAlgorithm::ntru701);
  r.sntrup761_ct = ct(ClutchAlgorithm::sntrup761);
  r.mlkem1024_ct = ct(ClutchAlgorithm::mlkem1024);
  r.mceliece_ct = ct(ClutchAlgorithm::mceliece460896);
  r.hqc256_ct = ct(ClutchAlgorithm::hqc256);
  r.x25519_eph = body.x25519;
  r.p384_eph = eph(ClutchAlgorithm::p384);
  r.secp256k1_eph = eph(ClutchAlgorithm::secp256k1);
  r.p256_eph = eph(ClutchAlgorithm::p256);
  r.p521_eph = eph(ClutchAlgorithm::p521);
  // Writes the number lowest byte first: 0x0102 gives 0x02 in the first byte and 0x01 in the
  // second.
  for (std::size_t i = 0; i < r.target_hqc.size(); ++i) {
    r.target_hqc[i] = static_cast<std::uint8_t>(body.target_hqc >> (8 * i));
  }
  return r;
}

// Binds the ceremony code to the real workers. The pickups and drains here reach them only through
// this table and test an entry before calling it, so an empty entry skips that step.
ClutchStarters program_clutch_starters() {
  ClutchStarters s;
  s.kem_encap = [](AppState& app, types::ClutchPublicKeys peer, const types::ClutchEncapCaller& caller) {
    spawn_kem_encap(app, std::move(peer), caller);
  };
  s.completion = [](AppState& app, std::size_t contact) { start_ceremony_completion(app, contact); };
  s.kem_decap = [](AppState& app, const Id32& contact_id, types::ClutchKemResponseBody response,
                   const types::ClutchKeypairs& ours) { spawn_kem_decap(app, contact_id, std::move(response), ours); };
  s.avatar_readers = [](AppState& app, std::vector<std::array<std::uint8_t, 32>> readers) {
    start_avatar_grant(app, std::move(readers));
  };
  return s;
}

bool check_clutch_kem_encaps(AppState& app) {
  const zemk::DeviceSigner* device = app.services->device_keys();
  // Returning before the channel is read leaves waiting results in it for a later call, once the
  // device keys and channels are there.
  if (device == nullptr || !app.worker_channels) return false;
  Completions completions;
  bool taken = false;
  while (auto result = app.worker_channels->kem_encapsulation.rx.try_recv()) {
    taken = true;
    take_encap(app, std::move(*result), *device, completions);
  }
  // Started only after the loop, so no result is applied while a completion is changing the
  // contacts or rounds.
  start_completions(app, completions);
  return taken;
}

bool check_clutch_kem_decaps(AppState& app) {
  if (app.services->device_keys() == nullptr || !app.worker_channels) return false;
  Completions completions;
  std::optional<QueuedEncap> queued;
  bool taken = false;
  while (auto result = app.worker_channels->kem_decapsulation.rx.try_recv()) {
    taken = true;
    take_decap(app, std::move(*result), queued, completions);
  }
  // The encapsulation starts before the completions and names its contact by id, so it doesn't
  // depend on list positions.
  if (queued && app.clutch_starters.kem_encap) app.clutch_starters.kem_encap(app, std::move(queued->peer), queued->caller);
  start_completions(app, completions);
  return taken;
}

void clutch_drains(AppState& app) {
  // The request stays pending until storage, a starter and a pin are all present, and is tried
  // again on each call. An avatar that is already there makes it needless, so it is dropped.
  if (app.pending_own_avatar_recovery) {
    if (app.self_avatar) {
      app.pending_own_avatar_recovery.reset();
    } else if (app.storage && app.clutch_starters.own_avatar_recovery) {
      if (const std::optional<AvatarPin> pin = profile_avatar_pin(app)) {
        app.clutch_starters.own_avatar_recovery(app.storage, *app.pending_own_avatar_recovery, *pin);
        app.pending_own_avatar_recovery.reset();
      }
    }
  }
  if (app.pending_avatar_readers.empty()) return;
  std::vector<std::array<std::uint8_t, 32>> readers = std::move(app.pending_avatar_readers);
  // A moved-from vector is valid but its content is unspecified, so it is cleared explicitly. From
  // here on the readers live only in the local list, and a return below lets them go.
  app.pending_avatar_readers.clear();
  if (!app.storage || !app.identity.user_identity_seed || app.services->device_keys() == nullptr ||
      !app.clutch_starters.avatar_readers) {
    return;
  }
  app.clutch_starters.avatar_readers(app, std::move(readers));
}

}  // namespace qorvat::app
