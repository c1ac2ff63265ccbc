/*
 * Moves a filled round off the main state and turns it into a shared result on a worker thread.
 * start_ceremony_completion checks the round, copies all it needs into a CompletionJob, marks the
 * round as running and hands the job over. From there ceremony_completion_thread works on the job
 * alone and never reads AppState, so the contact may change while it runs. The outcome goes back
 * as a CeremonyResult through the completion channel, followed by a wake event. The ids, token and
 * key prefix copied into the job travel with it, because the result has to find its round again.
 */
#include "qorvat/app/ceremony/ceremony_completion.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/encoding.hpp"
#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/clutch_secrets_wipe.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/offer_sends.hpp"
#include "qorvat/app/jobs/detached_workers.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;
using types::Id32;

// The pointer aims into c.round.slots and holds only until that vector changes; null means the
// party has no slot in this round.
const types::ClutchSlot* round_slot(const types::Contact& c, const Id32& party) {
  auto it = std::find_if(c.round.slots.begin(), c.round.slots.end(),
                         [&](const types::ClutchSlot& s) { return s.party == party; });
  return it == c.round.slots.end() ? nullptr : &*it;
}

// "0000002a#3", or "none".
std::string era_claim_text(const std::optional<types::EraPrior>& claim) {
  if (!claim) return "none";
  // Eight hex digits and the closing NUL: a tag of 0x2a fills the buffer exactly as "0000002a".
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", claim->tag);
  return std::string(tag) + "#" + std::to_string(claim->index);
}

// The held era both sides claim, when the friendship's chains hold exactly it.
std::optional<crypto::clutch::EraWeave> decide_era_weave(AppState& app, const types::Contact& c,
                                                     const types::ClutchSlot& theirs) {
  // Our claim sits with our key pairs, theirs came inside their offer. If either is absent the
  // value stays empty and no weave can happen.
  const std::optional<types::EraPrior> ours = c.round.keypairs ? c.round.keypairs->prior : std::nullopt;
  const std::optional<types::EraPrior> their = theirs.offer ? theirs.offer->prior : std::nullopt;
  std::optional<crypto::clutch::EraWeave> weave;
  // Equal claims are not enough: the chains held here must also yield a weave for that tag and
  // index. The ceremony id is dereferenced without a test, so the caller has to check it first, as
  // start_ceremony_completion does.
  if (ours && their && *ours == *their && c.friendship_id) {
    if (const types::FriendshipChains* held = chains_of_friendship(app, *c.friendship_id)) {
      weave = crypto::clutch::era_weave_from_chains(ours->tag, ours->index, *c.round.ceremony_id, *held);
    }
  }
  if (weave) {
    char tag[9];
    std::snprintf(tag, sizeof tag, "%08x", ours->tag);
    // The result is numbered one above the woven era, so weaving era#3 is logged as giving era#4.
    info("ERA: weaving era#{} ({}) into this ceremony for {} \u2014 the result is era#{} of the same lineage",
         {LogValue::of_unsigned(weave->era_index), LogValue::of_text(tag), LogValue::of_text(ceremony_label(c)),
          LogValue::of_unsigned(weave->era_index + 1)});
  } else if (ours || their) {
    // Reached only if at least one side made a claim; a round where neither did completes fresh
    // without a log line.
    info("ERA: ceremony for {} completes as a FRESH channel \u2014 claims ours {} theirs {} do not both name the era "
         "we hold",
         {LogValue::of_text(ceremony_label(c)), LogValue::of_text(era_claim_text(ours)), LogValue::of_text(era_claim_text(their))});
  }
  return weave;
}

// For the exits of start_ceremony_completion that come after the secrets were copied into the job
// but before the job is handed to its thread.
void wipe_completion_material(crypto::clutch::ClutchMaterial& material) {
  types::wipe_clutch_secrets(material.low);
  types::wipe_clutch_secrets(material.high);
}

}  // namespace

// The first four bytes of the identity hash, so logs name a contact by eight hex digits.
std::string ceremony_label(const types::Contact& contact) {
  return base::to_hex(base::ByteView(contact.identity_hash).first(4));
}

// Up to the point where completion_running is set, each return leaves the round untouched. Past
// it, a return must wipe the copied secrets and clear the flag, or completion_refusal would turn
// down every later attempt.
void start_ceremony_completion(AppState& app, std::size_t index) {
  if (index >= app.contacts.size()) {
    info("CLUTCH: No party id available for ceremony completion");
    return;
  }
  // Without the result channel (a program that never started its network) nothing could report.
  if (!app.worker_channels) return;
  types::Contact& c = app.contacts[index];
  const std::optional<Id32> our_party = round_party_key(app, c);
  if (!our_party) {
    info("CLUTCH: No party id available for ceremony completion");
    return;
  }
  if (c.round.completion_running) {
    info("CLUTCH: Ceremony already in progress for {}", {LogValue::of_text(ceremony_label(c))});
    return;
  }
  const types::ClutchSlot* ours = round_slot(c, *our_party);
  const types::ClutchSlot* theirs = round_slot(c, c.identity_key);
  // The device recorded with their slot wins, and the contact's pubkey serves only when the slot
  // names none. With neither, the round is refused.
  std::optional<Id32> their_device = theirs != nullptr && theirs->offer_device ? theirs->offer_device : c.pubkey;
  if (!their_device) {
    info("CLUTCH: no device key for {} \u2014 ceremony round refused (eggs need a real device pair)",
         {LogValue::of_text(ceremony_label(c))});
    return;
  }
  // Our slot holds the secrets from our own encapsulation, theirs holds what we recovered from
  // their response. Completion needs both directions.
  if (ours == nullptr || theirs == nullptr || !ours->encap_secrets || !theirs->decap_secrets) return;
  const std::uint64_t their_hqc =
      theirs->offer ? types::hqc_prefix(theirs->offer->key(types::ClutchAlgorithm::hqc256)) : 0;
  // A friend reached only through the relay has no address: the relay's 0.0.0.0:0 stands in.
  const network::SocketAddr address = c.ip.value_or(network::SocketAddr{});
  if (!c.round.ceremony_id) return;
  const Id32 parties[] = {*our_party, c.identity_key};
  const Id32 token = types::conversation_token(parties);
  info("CLUTCH: Spawning ceremony completion for {}", {LogValue::of_text(ceremony_label(c))});

  CompletionJob job{app.worker_channels->ceremony_completion.tx};
  // Both ends must place the same secrets in the same half, so the party ids decide and not who
  // runs the code. If we are the lower party, our encapsulation secrets go to low; the peer, being
  // higher, puts what it decapsulated from us in low too.
  const bool we_are_low = *our_party < c.identity_key;
  job.inputs.material.low = we_are_low ? *ours->encap_secrets : *theirs->decap_secrets;
  job.inputs.material.high = we_are_low ? *theirs->decap_secrets : *ours->encap_secrets;
  c.round.completion_running = true;
  // The newer braid needs both sides: our 2 with their 1, or with no offer from them, gives braid
  // 1.
  const bool braid2 = c.round.keypairs && c.round.keypairs->braid >= 2 && theirs->offer && theirs->offer->braid >= 2;
  const zemk::DeviceSigner* device = app.services->device_keys();
  base::ensure(device != nullptr, "device_keypair set in init");

  if (!app.identity.user_identity_seed) {
    info("CLUTCH: no session \u2014 cannot derive friendship secret");
    wipe_completion_material(job.inputs.material);
    c.round.completion_running = false;
    return;
  }
  const types::Key32& seed = *app.identity.user_identity_seed;
  // A sibling takes the identity seed itself here, while a friend takes a DH result from the seed
  // and the friend's pinned identity key. Only the second can fail, when that key is not a valid
  // curve point.
  if (c.sibling) {
    job.inputs.friendship_dh = seed;
  } else if (auto dh = types::friendship_dh(seed.span(), c.identity_key)) {
    job.inputs.friendship_dh = std::move(*dh);
  } else {
    info("CLUTCH: pinned identity for {} is not a curve point (old-format contact row) \u2014 re-add this friend",
         {LogValue::of_text(ceremony_label(c))});
    wipe_completion_material(job.inputs.material);
    c.round.completion_running = false;
    return;
  }
  job.inputs.weave = decide_era_weave(app, c, *theirs);
  job.inputs.braid = braid2 ? 2 : 1;
  info("BRAID: ceremony for {} weaves braid v{}",
       {LogValue::of_text(ceremony_label(c)), LogValue::of_unsigned(job.inputs.braid)});

  job.inputs.our_device = device->ed25519_public_key();
  job.inputs.their_device = *their_device;
  job.inputs.our_party = *our_party;
  job.inputs.their_identity = c.identity_key;
  job.address = address;
  job.contact_id = c.id;
  job.ceremony_id = *c.round.ceremony_id;
  job.token = token;
  job.their_hqc_prefix = their_hqc;
  job.wake = app.event_wake;
  // The job is moved, so the thread now holds the secrets, and completion_running stays set after
  // this returns.
  spawn_ceremony_completion(app, std::move(job));
}

void ceremony_completion_thread(CompletionJob job) {
  // Stamped on the worker right before the derivation, because complete_ceremony reads it from the
  // inputs.
  job.inputs.created_osc = network::process_time_base().now_ticks();
  crypto::clutch::CompletionOutcome outcome = crypto::clutch::complete_ceremony(job.inputs);
  // Once the workers are abandoned the outcome is dropped here, with neither a result nor a wake.
  if (job.workers && job.workers->abandoned()) return;
  types::CeremonyResult result;
  result.chains = std::move(outcome.chains);
  result.woven = outcome.woven ? 1 : 0;
  result.woven_from_tag = outcome.woven_from_tag;
  result.address = job.address;
  result.contact_id = job.contact_id;
  result.eggs_proof = outcome.eggs_proof;
  result.identity_key = job.inputs.their_identity;
  result.ceremony_id = job.ceremony_id;
  result.token = job.token;
  result.their_hqc_prefix = job.their_hqc_prefix;
  result.pair_secret = std::move(outcome.pair_secret);
  (void)job.results.send(std::move(result));
  // Posted after the send, so that the woken side finds the result already in the channel.
  base::post_event(job.wake, kCompletionWake);
}

}  // namespace qorvat::app
