// The ceremony offer arm: a peer's offer is answered here, parked for the
// fleet's owner of the ceremony, ignored as a repeat or a stale crossing, or
// restarts the round. Crossing offers are no conflict: each side stores the
// other's, sends its own once, and both derive the same ceremony id.

#include <algorithm>
#include <chrono>

#include "logging/log.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/types/ceremony_record.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/ceremony/keygen_results.hpp"
#include "qorvat/app/ceremony/offer_sends.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/messaging/inbound_outcome.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/protocol/clutch_pickups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/ceremony_arms.hpp"
#include "qorvat/app/reach/contact_reach.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;
using network::SocketAddr;
using network::status::ClutchOfferReceived;
using types::ClutchState;
using types::Id32;

// For this long after a completion, an offer with other keys is taken for a crossed one and
// ignored.
constexpr auto kRekeyCooldown = std::chrono::seconds(10);
// The least time between two adoptions of a peer's new keys in an unfinished ceremony.
constexpr auto kAdoptionCooldown = std::chrono::seconds(60);

LogValue offer_who(const types::Contact& c) { return LogValue::of_text(ceremony_label(c)); }

// Returns a pointer into the round's slots, or null when the party has none. Do not use it after
// the round is reset or its slots are rebuilt.
types::ClutchSlot* offer_slot(types::Contact& c, const Id32& party) {
  auto it = std::ranges::find(c.round.slots, party, &types::ClutchSlot::party);
  return it == c.round.slots.end() ? nullptr : &*it;
}

// This one key stands for the whole set when two offers are compared.
const base::Bytes& hqc_key(const types::ClutchPublicKeys& keys) {
  return keys.keys[types::pair_slot(types::ClutchAlgorithm::hqc256)];
}

// An absent prefix or a key shorter than eight bytes counts as no match, so the copy of the prefix
// is never compared past the key's end.
bool hqc_prefix_is(const std::optional<std::array<std::uint8_t, 8>>& prefix, const base::Bytes& key) {
  return prefix && key.size() >= 8 && std::equal(prefix->begin(), prefix->end(), key.begin());
}

// Milliseconds since the round completed; none when it never did.
std::optional<std::chrono::milliseconds> since_completion(AppState& app, const types::Contact& c) {
  if (!c.round.completion_done_at) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(app.clock().monotonic_now() - *c.round.completion_done_at);
}

// False for a round that never completed. At 9.9 seconds the answer is still true, at 10 it is
// false.
bool recently_completed(AppState& app, const types::Contact& c) {
  const auto since = since_completion(app, c);
  return since && *since < kRekeyCooldown;
}

// The locked devices are gathered once per StatusCall and kept there, so further offers in the
// same pass reuse the list. The reference lives as long as the call.
const std::vector<DrainKey>& pass_lock_set(AppState& app, StatusCall& call) {
  if (!call.fleet_lock_set) call.fleet_lock_set = locked_device_keys(app);
  return *call.fleet_lock_set;
}

// How a named prior era relates to ours: we hold none, it is the current one, it is the one we
// retired, or it is neither.
enum class Weave : std::uint8_t { none, accept, behind, unknown };

Weave weave_verdict(AppState& app, const types::Contact& c, const network::wire::ClutchPriorEra& prior) {
  const types::FriendshipChains* chains = c.friendship_id ? chains_of_friendship(app, *c.friendship_id) : nullptr;
  if (chains == nullptr) return Weave::none;
  // Tag and index must both agree to accept. An equal tag with another index falls through to the
  // later tests.
  if (types::era_tag(*chains) == prior.tag && chains->era_index == prior.index) return Weave::accept;
  if (chains->retired && chains->retired->tag == prior.tag) return Weave::behind;
  return Weave::unknown;
}

// The weave check of an offer naming a prior era; false when the offer is not answered.
bool weave_check(AppState& app, StatusCall& call, types::Contact& c, const network::wire::ClutchPriorEra& prior) {
  // A true result also settles era_prior: set when the weave is accepted, cleared when the
  // ceremony is to start fresh. A refused offer leaves era_prior as it was.
  const Weave verdict = weave_verdict(app, c, prior);
  const LogValue idx = LogValue::of_unsigned(prior.index);
  const LogValue tag = LogValue::of_text(era_tag_text(prior.tag));
  switch (verdict) {
    case Weave::none:
      c.era_prior.reset();
      info("ERA: {} offers a weave from era#{} ({}) \u2014 we hold no era for this friendship; answering as a FRESH "
           "ceremony",
           {offer_who(c), idx, tag});
      return true;
    case Weave::accept:
      c.era_prior = types::EraPrior{prior.tag, prior.index};
      info("ERA: {} offers a weave from era#{} ({}) \u2014 the era we hold; accepting the weave (AcceptWeave)",
           {offer_who(c), idx, tag});
      return true;
    case Weave::behind:
    case Weave::unknown:
      break;
  }
  const bool behind = verdict == Weave::behind;
  // From here the era is retired or unknown. A friend still gets an answer, without the weave; a
  // sibling does not.
  if (!c.sibling) {
    c.era_prior.reset();
    info("ERA: {} offers a weave from era#{} ({}) \u2014 {}; a friend's offer is always answered, as a FRESH ceremony",
         {offer_who(c), idx, tag, LogValue::of_text(behind ? "our RETIRED era" : "an era we do not hold")});
    return true;
  }
  info("ERA: {} offers a weave from era#{} ({}) \u2014 {}; offer not answered",
       {offer_who(c), idx, tag,
        LogValue::of_text(behind ? "that is our RETIRED era, the peer is behind (its pong shows it)"
                                 : "an era we do not hold \u2014 asking the fleet")});
  // Only an unknown era raises a trigger. For a retired one the peer is the side that is behind,
  // so there is nothing for us to ask the fleet.
  if (!behind && c.friendship_id) {
    call.era_triggers.push_back(EraTrigger{*c.friendship_id, types::StaleEraObserved{prior.index, prior.tag}});
  }
  return false;
}

// A failed save is logged and nothing more; the consent stays set in memory.
void save_consent(AppState& app, const types::Contact& c) {
  if (!app.storage) return;
  if (auto saved = app::era::save_contact_now(app, c); !saved) {
    info("CONSENT: contact save failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(saved.error()))});
  }
}

// What one offer does to one row; the row's work after the loop.
struct OfferRow {
  // The references point at the handler's locals, so a row object must not outlive
  // on_clutch_offer. keygen and encap are only noted by the rows and acted on once, after the
  // loop; a later row's encap replaces an earlier one.
  AppState& app;
  StatusCall& call;
  const ClutchOfferReceived& u;
  const TokenMatch& match;
  const SocketAddr& reply;
  const Id32& provenance;
  bool keygen = false;
  std::optional<RoundWork::Encap> encap;
};

// The id needs two provenances, normally theirs and ours, and is never changed once set. With one
// recorded the call does nothing, so it can be made after either side's offer is noted.
void derive_id(types::Contact& c, const Id32& our_party, bool after_send) {
  if (c.round.ceremony_id || c.round.offer_provenances.size() < 2) return;
  c.round.ceremony_id = types::ceremony_id_digest(our_party, c.identity_key, c.round.offer_provenances);
  // Mismatches counted earlier say nothing about the new id.
  c.round.id_mismatch_count = 0;
  if (after_send) {
    info("CLUTCH: Derived ceremony_id={}... after sending offer", {hex4(*c.round.ceremony_id)});
  } else {
    info("CLUTCH: Derived ceremony_id={}... from {} offer_provenances",
         {hex4(*c.round.ceremony_id), LogValue::of_unsigned(c.round.offer_provenances.size())});
  }
}

// Stores their offer (and ours, when our keys exist) and their provenance.
void store_offer(OfferRow& row, types::Contact& c, types::ClutchPublicKeys theirs) {
  // The slots must exist before either offer can be stored, and the provenance must be recorded
  // before derive_id counts it.
  if (c.round.slots.empty()) types::new_ceremony_state(c, row.match.our_party);
  if (types::ClutchSlot* slot = offer_slot(c, c.identity_key)) {
    slot->offer = std::move(theirs);
    slot->offer_device = row.u.signer;
  }
  info("CLUTCH: Stored offer from {} in slot", {offer_who(c)});
  // Our half is filled in only while it is empty, so an offer already stored for this round is not
  // overwritten.
  types::ClutchSlot* mine = offer_slot(c, row.match.our_party);
  if (mine != nullptr && !mine->offer && c.round.keypairs) {
    mine->offer = types::public_half(*c.round.keypairs);
    info("CLUTCH: Stored our own offer in local slot (on offer-received)");
  }
  if (types::record_offer_provenance(c, row.provenance, false)) {
    info("CLUTCH: Stored offer_provenance from {} (now have {})",
         {offer_who(c), LogValue::of_unsigned(c.round.offer_provenances.size())});
  }
  derive_id(c, row.match.our_party, false);
}

// Throws the round away and opens a fresh one holding their offer; key generation follows.
void adopt_fresh(OfferRow& row, types::Contact& c, const types::ClutchPublicKeys& theirs) {
  // The reset has to come first, or it would throw away the offer just stored. The offer then
  // waits in its slot for the new keys.
  reset_round(row.app, c);
  store_offer(row, c, theirs);
  row.keygen = true;
}

// Sends the stored response again instead of making a new one. The ceremony id must be set, which
// the caller checks; without network channels or device keys nothing is sent.
void resend_kem_response(OfferRow& row, const types::Contact& c, const types::ClutchKemResponseBody& body) {
  AppState& app = row.app;
  const zemk::DeviceSigner* device = app.services->device_keys();
  if (!app.network_requests || device == nullptr) return;
  network::status::ClutchKemResponseRequest r = kem_response_request(body);
  r.tok = row.u.tok;
  r.provenance = *c.round.ceremony_id;
  r.signer_key = device->ed25519_public_key();
  r.signing_seed = base::Secret<32>(device->ed25519().seed());
  r.relay_keys = sync::contact_device_keys(c);
  // The signing device is addressed directly through device_key, so the relay list names only the
  // peer's other devices.
  std::erase(r.relay_keys, row.u.signer);
  r.addr = row.reply;
  r.alt_addr = alternate_address(c, row.reply);
  r.device_key = row.u.signer;
  (void)app.network_requests->clutch_kem_response.send(std::move(r));
  info("CLUTCH: Re-sent KEM response to {}", {offer_who(c)});
}

// Our offer once per round, then our KEM response (re-sent, deferred or prepared).
void answer_with_keys(OfferRow& row, std::size_t index) {
  // Call this only when the round has key pairs. Our offer comes first because its provenance may
  // be the second one the ceremony id needs, and the response below cannot be made without that
  // id.
  types::Contact& c = row.app.contacts[index];
  types::CeremonyRound& r = c.round;
  const Id32& ours = row.match.our_party;
  if (!r.offer_sent) {
    auto built = build_round_offer(row.app, c, ours, r.round_opened_at.value_or(0));
    if (!built) {
      info("CLUTCH: Failed to build offer QXD: {}", {LogValue::of_text(built.error())});
    } else {
      (void)types::record_offer_provenance(c, built->provenance, true);
      // The round is stored with our provenance before the offer leaves, so storage does not lag
      // behind what the peer may receive.
      store_round_now(row.app, c);
      const Id32 provenance = built->provenance;
      if (send_offer_request(row.app, c, std::move(built->doc), row.reply, alternate_address(c, row.reply))) {
        // Set only when the send is accepted. Otherwise the next offer from the peer tries again.
        r.offer_sent = true;
        info("CLUTCH: Sent full offer to {} (prov={}...)", {offer_who(c), hex8(provenance)});
      }
      derive_id(c, ours, true);
    }
  }
  const types::ClutchSlot* mine = offer_slot(c, ours);
  // Once a response exists it is repeated and no second encapsulation is made, since that would
  // give secrets differing from those the peer may already have taken from the first.
  if (mine != nullptr && mine->sent_kem_response) {
    if (r.ceremony_id) resend_kem_response(row, c, *mine->sent_kem_response);
    return;
  }
  if (r.encap_in_flight) return;
  // This happens when our own offer could not be built and only their provenance is recorded.
  if (!r.ceremony_id) {
    info("CLUTCH: Deferring KEM response to {} - waiting for ceremony_id", {offer_who(c)});
    return;
  }
  const types::ClutchSlot* theirs = offer_slot(c, c.identity_key);
  if (theirs == nullptr || !theirs->offer) return;
  // Marked here, although the work starts after the loop, so another offer meanwhile does not ask
  // for a second encapsulation.
  r.encap_in_flight = true;
  const Id32 parties[] = {ours, c.identity_key};
  row.encap = RoundWork::Encap{*theirs->offer,
                               {encap_address_record(row.reply), c.id, *r.ceremony_id, types::conversation_token(parties)}};
  info("CLUTCH: Will spawn KEM encapsulation for {}", {offer_who(c)});
}

// A pending round whose offer is out and which has taken nothing from the
// peer's KEM response yet. The peer's fresh round may hold and answer that
// offer; new keys of ours would push it into starting over again, and two
// sides that keep adopting each other's new keys never meet.
bool our_offer_stands(const types::Contact& c) {
  // Every part must hold. A decapsulation, completion or key generation already under way means
  // the round has moved on and its offer can no longer simply be kept.
  const types::CeremonyRound& r = c.round;
  return c.clutch_state == ClutchState::Pending && r.keypairs && r.our_offer_provenance && r.round_opened_at &&
         !r.eggs_produced && !r.decap_in_flight && !r.completion_running && !c.keygen_in_flight;
}

// The offer against the one stored; false when the row stops here.
bool compare_keys(OfferRow& row, types::Contact& c, const types::ClutchPublicKeys& offered, bool& same_keys) {
  // Sorts an offer into repeat, re-key or new keys in an unfinished round, and resets the round
  // where needed. With no stored offer the row goes on and same_keys stays false.
  const types::ClutchSlot* theirs = offer_slot(c, c.identity_key);
  if (theirs == nullptr || !theirs->offer) return true;
  same_keys = hqc_key(*theirs->offer) == hqc_key(offered);
  // A repeat goes on only when our response was already sent, so that answer_with_keys can repeat
  // it. Before that there is nothing to add, and the row stops.
  if (same_keys) {
    const types::ClutchSlot* mine = offer_slot(c, row.match.our_party);
    if (mine != nullptr && mine->sent_kem_response) {
      info("CLUTCH: Re-sending KEM response to {} (peer resent same offer)", {offer_who(c)});
      return true;
    }
    info("CLUTCH: Ignoring duplicate offer from {} (same keys, no KEM sent yet)", {offer_who(c)});
    return false;
  }
  // A completed round has two guards. The key we completed with is refused however late it comes;
  // any other key is refused only during the cooldown. A new key after 4 seconds is ignored, after
  // 12 it starts a fresh ceremony.
  if (c.clutch_state == ClutchState::Complete) {
    if (hqc_prefix_is(c.completed_their_hqc_prefix, hqc_key(offered))) {
      info("CLUTCH: Ignoring offer from {} \u2014 matches the key we already completed with (no re-key)", {offer_who(c)});
      return false;
    }
    if (recently_completed(row.app, c)) {
      info("CLUTCH: Ignoring different-keyed offer from {} \u2014 completed {}ms ago (post-completion re-key cooldown)",
           {offer_who(c), LogValue::of_signed(since_completion(row.app, c)->count())});
      return false;
    }
    info("CLUTCH: Re-key from {} \u2014 we're Complete, they have new keys; running a fresh ceremony while the CURRENT "
         "chain keeps carrying traffic (era ratchet stage 1: nothing is destroyed until the new era completes)",
         {offer_who(c)});
    // The slot pointer taken above must not be read after this reset. Their offer goes into the
    // fresh round when offer_row calls store_offer.
    reset_round(row.app, c);
    row.keygen = true;
    return true;
  }
  // Reached only by unfinished rounds, so another device of the peer can still start a re-key once
  // the round is Complete.
  if (theirs->offer_device && *theirs->offer_device != row.u.signer) {
    info("CLUTCH: offer from device {} but this round is device {}'s \u2014 refused (one instance per round)",
         {hex4(row.u.signer), hex4(*theirs->offer_device)});
    return false;
  }
  const base::Clock::Monotonic now = row.app.clock().monotonic_now();
  // With an adoption at second 0, new keys at second 45 are held off and at second 60 are adopted.
  // Without the wait, a peer that keeps changing keys would restart our round every time.
  if (c.last_key_adoption && now - *c.last_key_adoption < kAdoptionCooldown) {
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now - *c.last_key_adoption).count();
    info("CLUTCH: {} re-offered fresh keys {}s after the last adoption \u2014 holding our round (adoption cooldown; "
         "their receive path is likely down)",
         {offer_who(c), LogValue::of_signed(secs)});
    return false;
  }
  // Noted before either way of adopting, so keeping our offer starts the cooldown just as a full
  // reset does.
  c.last_key_adoption = now;
  same_keys = false;
  if (our_offer_stands(c)) {
    info("CLUTCH: {} sent new keys mid-ceremony (state={}) \u2014 adopting theirs; our offer stands (its keys are kept "
         "and it goes out again)",
         {offer_who(c), LogValue::of_text(std::string(types::clutch_state_name(c.clutch_state)))});
    // Our key pairs stay in use, so no key generation is asked for; only their side of the round
    // is replaced.
    types::reopen_round_keeping_our_offer(c);
    return true;
  }
  info("CLUTCH: {} sent new keys mid-ceremony (state={}) \u2014 discarding our round and adopting theirs",
       {offer_who(c), LogValue::of_text(std::string(types::clutch_state_name(c.clutch_state)))});
  reset_round(row.app, c);
  // A generation already running will supply the keys, so a second one is not requested.
  if (!c.keygen_in_flight) row.keygen = true;
  return true;
}

// An offer that finds us without key pairs for the round.
void answer_without_keys(OfferRow& row, types::Contact& c, const types::ClutchPublicKeys& offered, bool same_keys,
                         bool had_offer) {
  // The offer is already in its slot, so it is not lost while the keys are being made.
  if (c.keygen_in_flight) {
    info("CLUTCH: Received offer from {} but keygen already in progress - waiting", {offer_who(c)});
    return;
  }
  switch (c.clutch_state) {
    case ClutchState::Complete:
      if (recently_completed(row.app, c)) {
        info("CLUTCH: Ignoring offer from {} \u2014 completed {}ms ago (post-completion re-key cooldown; likely a "
             "crossed pre-completion offer, not a reset)",
             {offer_who(c), LogValue::of_signed(since_completion(row.app, c)->count())});
        return;
      }
      info("CLUTCH: Received offer from {} while Complete \u2014 peer lost chains, accepting re-key; the current chain "
           "keeps carrying traffic until the new era completes",
           {offer_who(c)});
      adopt_fresh(row, c, offered);
      return;
    case ClutchState::AwaitingProof: {
      // A proof counts as out when the eggs exist or resends are left. The same offer is then just
      // a repeat; without a proof, or with other keys, the round cannot finish and is started over
      // with their offer.
      const bool proof_out = c.round.eggs_produced || c.round.proof_resends_left > 0;
      const bool same = had_offer && same_keys;
      if (same && proof_out) {
        info("CLUTCH: Ignoring retransmit from {} (already AwaitingProof, proof still in flight)", {offer_who(c)});
        return;
      }
      info("CLUTCH: {} offered while we're AwaitingProof {} \u2014 discarding the wedged round and adopting their offer",
           {offer_who(c), LogValue::of_text(same ? "and we hold no proof to send" : "with fresh keys (peer reset)")});
      adopt_fresh(row, c, offered);
      return;
    }
    case ClutchState::Pending:
      info("CLUTCH: Received offer from {} but no keypairs (state={}) - triggering keygen",
           {offer_who(c), LogValue::of_text(std::string(types::clutch_state_name(c.clutch_state)))});
      // The round and the stored offer are kept; only our keys are lacking.
      row.keygen = true;
      return;
  }
}

void offer_row(OfferRow& row, std::size_t index, types::ClutchPublicKeys offered) {
  // Takes one contact row through the offer: compare, store, drain the queued response, answer,
  // complete. The peer's address is recorded first, even when the offer is then ignored.
  types::Contact& c = row.app.contacts[index];
  record_ceremony_peer(row.call, c, row.reply, row.u.signer);
  bool same_keys = false;
  const types::ClutchSlot* stored = offer_slot(c, c.identity_key);
  // Read before compare_keys and store_offer, because the first may empty the slot and the second
  // fills it.
  const bool had_offer = stored != nullptr && stored->offer.has_value();
  if (!compare_keys(row, c, offered, same_keys)) return;
  // A yield ends only when the offer got past compare_keys; an ignored repeat does not release it.
  if (c.yielded) {
    info("CLUTCH: {} claimed a round (device {}) \u2014 yield released, answering", {offer_who(c), hex4(row.u.signer)});
    c.yielded = false;
  }
  // Their keys (the McEliece key alone is half a megabyte) move into the slot,
  // unless an answer without our keys may adopt them into a fresh round.
  const bool may_adopt = !c.round.keypairs;
  store_offer(row, c, may_adopt ? offered : std::move(offered));
  types::CeremonyRound& r = c.round;
  // This must follow store_offer, which may just have derived the id the queued response was
  // waiting for.
  if (r.queued_kem_response && !r.decap_in_flight && r.keypairs && r.ceremony_id) {
    r.decap_in_flight = true;
    row.call.kem_decaps.push_back(KemDecap{c.id, std::move(*r.queued_kem_response), *r.keypairs});
    // Moving the body out leaves the optional still holding a value, so without this reset the
    // same response would look queued again.
    r.queued_kem_response.reset();
    info("CLUTCH: Spawning decap for queued KEM from {} (ceremony_id now available)", {offer_who(c)});
  }
  // offered may have been moved from by now, but only when key pairs exist, and that path reads
  // the offer from the slot instead.
  if (!r.keypairs) return answer_without_keys(row, c, offered, same_keys, had_offer);
  answer_with_keys(row, index);
  if (!round_slots_full(c.round)) return;
  // Full slots alone are not enough: a re-sent offer finds them full again, and the refusal keeps
  // a finished round from completing twice.
  if (const char* reason = completion_refusal(c)) {
    info("CLUTCH: slots complete for {} on a re-sent offer but {} \u2014 not completing the round again",
         {offer_who(c), LogValue::of_text(reason)});
    return;
  }
  // This is an index into app.contacts, so it is right only while the contacts keep their order.
  row.call.ceremony_completions.push_back(index);
  row.call.changed = true;
}

}  // namespace

void on_clutch_offer(AppState& app, StatusCall& call, ClutchOfferReceived& u) {
  // The lock test comes before any lookup or contact change. Both calls return the same cached
  // list, as the two iterators being compared require.
  if (std::ranges::find(pass_lock_set(app, call), u.signer) != pass_lock_set(app, call).end()) {
    info("CLUTCH: offer from LOCKED-OUT device {} \u2014 refused", {hex4(u.signer)});
    return;
  }
  info("CLUTCH: Processing ClutchOfferReceived from {} (contacts={})",
       {LogValue::of_text(u.from.to_text()), LogValue::of_unsigned(app.contacts.size())});
  const SocketAddr reply = u.from;
  if (!app.identity.user_identity_seed) return;
  const std::optional<TokenMatch> match = find_contact_for_token(app.contacts, own_ids(app), u.tok);
  if (!match) {
    info("CLUTCH: Received offer with unknown conversation_token {}", {hex8(u.tok)});
    return;
  }
  info("CLUTCH: Received full offer (QXD verified) from {} tok={}...", {LogValue::of_text(reply.to_text()), hex8(u.tok)});
  // The checks on device, ceremony owner, era and consent are made on this row alone, before the
  // loop touches the others.
  types::Contact& first = app.contacts[match->index];
  if (!device_is_participant(app, first, u.signer)) {
    info("CLUTCH: offer from untrusted/removed device {} for {} (row: fp {} sib={} first-met {}) \u2014 dropping",
         {hex8(u.signer), hex8(first.identity_key), hex4(first.identity_hash),
          LogValue::of_text(first.sibling ? "true" : "false"), hex4(first.pubkey.value_or(Id32{}))});
    return;
  }
  const zemk::DeviceSigner* keys = app.services->device_keys();
  const std::optional<Id32> our_device =
      keys != nullptr ? std::optional<Id32>(keys->ed25519_public_key()) : std::nullopt;
  // Sibling rows skip this test. A parked offer returns before the consent step, so it neither
  // confirms the add nor stores any keys here.
  if (!first.sibling &&
      types::ceremony_owned_elsewhere(first, our_device, types::fleet_sibling_devices(app.contacts))) {
    first.ceremony_parked = true;
    info("CLUTCH \u00a74.2: offer from {} parked \u2014 the fleet's ceremony owner {} answers; this device takes the "
         "result by chain-sync",
         {offer_who(first), hex4(*first.ceremony_owner)});
    return;
  }
  // Done before consent is set, so an offer refused for its era does not confirm the add.
  if (u.offer.prior && !weave_check(app, call, first, *u.offer.prior)) return;
  // Only the first confirmation saves the contact and asks for a fleet push; later offers find the
  // flag set.
  if (!first.consent) {
    first.consent = true;
    info("CONSENT: mutual add confirmed with {} via their offer \u2014 arming the ceremony", {offer_who(first)});
    call.fleet_push_wanted = true;
    save_consent(app, first);
  }
  // Copied before the offer is moved from on the next line. The rows read only the signer and
  // token of u after that.
  const Id32 provenance = u.offer.provenance;
  types::ClutchPublicKeys offered = offer_public_keys(std::move(u.offer));
  OfferRow row{app, call, u, *match, reply, provenance};
  // The key set is large, so the last matching row takes it by move and earlier ones get copies.
  // With matches at 2 and 5, row 2 copies and row 5 moves.
  std::size_t last = match->index;
  for (std::size_t i = match->index; i < app.contacts.size(); ++i) {
    if (app.contacts[i].identity_key == match->identity) last = i;
  }
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (app.contacts[i].identity_key != match->identity) continue;
    offer_row(row, i, i == last ? std::move(offered) : offered);
  }
  types::Contact& c = app.contacts[match->index];
  // However many rows asked for keys, one generation starts, for the matched contact, and none if
  // one is already running.
  if (row.keygen && !c.keygen_in_flight && app.spawners.clutch_keygen) {
    c.keygen_in_flight = true;
    c.keygen_handle = app.spawners.clutch_keygen(c.id);
  }
  // Started after the loop, when the rows have finished changing their rounds.
  if (row.encap && app.clutch_starters.kem_encap) {
    app.clutch_starters.kem_encap(app, std::move(row.encap->peer), row.encap->caller);
  }
}

}  // namespace qorvat::app
