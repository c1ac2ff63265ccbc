// The ceremony KEM response arm: a peer's response to our offer goes to a
// decapsulation once it belongs to a known friendship, a device of it and our
// current round; one that came before the ceremony id waits in the contact's
// one queued slot until the offer arm derives the id.

#include <algorithm>
#include <cstdio>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/types/ceremony_record.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/messaging/inbound_outcome.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/ceremony_arms.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;
using types::Id32;

// The count of mismatches in a row stops here instead of wrapping to 0.
constexpr std::uint8_t kMismatchCap = 255;

LogValue kem_who(const types::Contact& c) { return LogValue::of_text(ceremony_label(c)); }

LogValue prefix_hex(std::uint64_t prefix) {
  // Sixteen hex digits and the closing zero byte. The padding keeps the width fixed, so a prefix
  // of 0x2a prints as 000000000000002a.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(prefix));
  return LogValue::of_text(text);
}

// The first eight bytes of our HQC-256 public key, as a response's target names them.
std::uint64_t our_hqc_prefix(const types::ClutchKeypairs& pairs) {
  return types::hqc_prefix(pairs.pairs[types::pair_slot(types::ClutchAlgorithm::hqc256)].public_key);
}

// A target of 0 names no key and is accepted even when we hold no key pairs. Any other target
// needs key pairs whose HQC prefix equals it.
bool targets_us(const types::CeremonyRound& r, std::uint64_t target) {
  return target == 0 || (r.keypairs && target == our_hqc_prefix(*r.keypairs));
}

// Handles a response for a row whose ceremony id is set, which the caller must have checked. The
// tests run from the id to the key, the device and the repeat; only a response that passes them is
// parked or sent to decapsulation.
void id_known_row(StatusCall& call, types::Contact& c, const network::status::ClutchKemResponseReceived& u) {
  types::CeremonyRound& r = c.round;
  const Id32& theirs_id = u.hp;
  if (*r.ceremony_id != theirs_id) {
    if (r.id_mismatch_count < kMismatchCap) ++r.id_mismatch_count;
    const auto two = [](const Id32& id) { return LogValue::of_text(base::to_hex(base::ByteView(id).first(2))); };
    info("CLUTCH: ceremony_id mismatch! Received {}..., expected {}... ({} in a row)",
         {two(theirs_id), two(*r.ceremony_id), LogValue::of_unsigned(r.id_mismatch_count)});
    return;
  }
  // A matching id ends the run of mismatches, even if the response is dropped further down.
  r.id_mismatch_count = 0;
  const std::uint64_t target = u.response.target_hqc;
  if (r.keypairs && !targets_us(r, target)) {
    info("CLUTCH: Stale KEM response from {} - target HQC {} != our HQC {} (discarding)",
         {kem_who(c), prefix_hex(target), prefix_hex(our_hqc_prefix(*r.keypairs))});
    return;
  }
  // The device test applies only when the slot knows which device made the stored offer; a missing
  // slot or device lets the response through.
  auto slot = std::ranges::find(r.slots, c.identity_key, &types::ClutchSlot::party);
  if (slot != r.slots.end() && slot->offer_device && *slot->offer_device != u.signer) {
    info("CLUTCH: KEM response from device {} but this round is device {}'s \u2014 dropped (one instance per round)",
         {hex4(u.signer), hex4(*slot->offer_device)});
    return;
  }
  if (slot != r.slots.end() && slot->decap_secrets) {
    info("CLUTCH: duplicate KEM response from {} \u2014 slot already decapped, dropped", {kem_who(c)});
    return;
  }
  if (!r.keypairs) {
    info("CLUTCH: Received KEM response but no keypairs for {}", {kem_who(c)});
    return;
  }
  // One decapsulation runs per round. The queue holds a single response, so a later one replaces
  // the one already waiting.
  if (r.decap_in_flight) {
    r.queued_kem_response = kem_response_body(u.response);
    info("CLUTCH: decap already in flight for {} \u2014 KEM response parked", {kem_who(c)});
    return;
  }
  // Set together with the push, so another response arriving before the work finishes is parked
  // and not decapsulated beside it.
  r.decap_in_flight = true;
  call.kem_decaps.push_back(KemDecap{c.id, kem_response_body(u.response), *r.keypairs});
  call.changed = true;
}

// Without a ceremony id the response cannot be judged by id, so only its target counts. A kept
// response waits until offer_row has derived the id and hands it to decapsulation.
void id_unknown_row(types::Contact& c, const network::status::ClutchKemResponseReceived& u) {
  types::CeremonyRound& r = c.round;
  if (!r.keypairs) {
    info("CLUTCH: KEM response from {} arrived before keygen - discarding (encrypted to old keys)", {kem_who(c)});
    return;
  }
  if (targets_us(r, u.response.target_hqc)) {
    r.queued_kem_response = kem_response_body(u.response);
    info("CLUTCH: KEM from {} arrived before their offer/ceremony_id - queuing until offer arrives", {kem_who(c)});
    return;
  }
  info("CLUTCH: KEM response from {} targets old keys (HQC {}) - discarding",
       {kem_who(c), prefix_hex(u.response.target_hqc)});
}

}  // namespace

// Narrows by token first and by signing device second; a response that fails either changes no
// contact.
void on_clutch_kem_response(AppState& app, StatusCall& call, const network::status::ClutchKemResponseReceived& u) {
  const network::SocketAddr reply = u.from;
  if (!app.identity.user_identity_seed) return;
  const std::optional<TokenMatch> match = find_contact_for_token(app.contacts, own_ids(app), u.tok);
  if (!match) {
    info("CLUTCH: Received KEM response with unknown conversation_token {}", {hex8(u.tok)});
    return;
  }
  info("CLUTCH: Received KEM response (QXD verified) from {} tok={}...",
       {LogValue::of_text(reply.to_text()), hex8(u.tok)});
  if (!device_is_participant(app, app.contacts[match->index], u.signer)) {
    info("CLUTCH: KEM from untrusted/removed device {} \u2014 dropping", {hex8(u.signer)});
    return;
  }
  // Several rows can share one identity key, and each has its own round, so each judges the
  // response for itself.
  for (types::Contact& c : app.contacts) {
    if (c.identity_key != match->identity) continue;
    record_ceremony_peer(call, c, reply, u.signer);
    if (c.round.ceremony_id) {
      // A round can have its id but no slots. They are built first because id_known_row looks the
      // peer up among them.
      if (c.round.slots.empty()) types::new_ceremony_state(c, match->our_party);
      id_known_row(call, c, u);
    } else {
      id_unknown_row(c, u);
    }
  }
}

}  // namespace qorvat::app
