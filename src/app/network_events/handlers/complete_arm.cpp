// The ceremony completion arm: the peer's proof over the ceremony's eggs
// against ours. Equal proofs make the friendship Complete; an early proof is
// kept for when ours is made; a proof re-sent after completion re-arms our
// own proof's resends, within a lifetime cap; a competing instance of the
// ceremony makes this device yield.

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/messaging/inbound_outcome.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/ceremony_arms.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;
using types::ClutchState;
using types::Id32;

constexpr std::uint16_t kYieldAfterMismatches = 2;  // the third mismatch yields
constexpr std::uint16_t kRearmCap = 39;             // re-arms 40 times at most
// Assigned on each re-arm, not added, so unsent resends don't pile up. Forty re-arms of five allow
// at most 200 resends from this path.
constexpr std::uint8_t kRearmResends = 5;

LogValue done_who(const types::Contact& c) { return LogValue::of_text(ceremony_label(c)); }

// One proof is held, and a later one overwrites it. The round id is kept with it because the
// ceremony_id may still be unset at this point, in which case on_clutch_complete had nothing to
// compare the round with.
void store_early(types::CeremonyRound& r, const network::status::ClutchCompleteReceived& u) {
  r.early_proof_held = true;
  r.early_proof = u.eggs_proof;
  r.early_proof_round = u.hp;
}

// Reached only from AwaitingProof with our own proof made and equal to theirs. The contact is
// brought fully up to date first and saved afterwards, so that the stored copy already carries the
// Complete state.
void complete_round(AppState& app, StatusCall& call, std::size_t index, const Id32& proof) {
  types::Contact& c = app.contacts[index];
  info("CLUTCH: Proof verified with {}! \u2713 proof={}...", {done_who(c), hex8(proof)});
  c.clutch_state = ClutchState::Complete;
  c.proof_mismatches = 0;
  c.round.completion_done_at = app.clock().monotonic_now();
  // A fresh completion has to prove its chain again. A chain_woven flag left over from an earlier
  // ceremony would also make duplicate_proof refuse to re-send a lost proof.
  c.chain_woven = false;
  c.weave_probe.probe_sent = false;
  c.weave_probe.receive_proven = false;
  forget_foreign_chain_probe(c);
  // The peer's slot is found by identity key, not by position. A missing slot or offer skips the
  // prefix and does not stop the completion.
  auto theirs = std::ranges::find(c.round.slots, c.identity_key, &types::ClutchSlot::party);
  if (theirs != c.round.slots.end() && theirs->offer) {
    const base::Bytes& hqc = theirs->offer->keys[types::pair_slot(types::ClutchAlgorithm::hqc256)];
    // Guards the eight-byte copy; a shorter key leaves the stored prefix as it was.
    if (hqc.size() >= 8) {
      std::array<std::uint8_t, 8> prefix{};
      std::copy_n(hqc.begin(), 8, prefix.begin());
      c.completed_their_hqc_prefix = prefix;
    }
  }
  c.round.early_proof_held = false;
  if (app.storage) {
    // A failed save is only logged: the contact stays Complete in memory and the probe below is
    // still queued.
    if (auto saved = app::era::save_contact_now(app, c); saved) {
      info("CLUTCH: Saved {} Complete state to disk", {done_who(c)});
    } else {
      info("Failed to save Complete state: {}", {LogValue::of_text(yelb::yelb_error_fmt(saved.error()))});
    }
  }
  // Queued as an index, which is good only while app.contacts keeps its order.
  call.chain_probes.push_back(index);
  call.changed = true;
}

// The same round, and their proof differs from ours: the third time in a row we yield.
void proof_mismatch(AppState& app, types::Contact& c, const network::status::ClutchCompleteReceived& u) {
  info("CLUTCH: \u26a0 PROOF MISMATCH with {} (same round) ours={}... theirs={}... \u2014 NOT re-keying (clutch "
       "pinned); awaiting their correct proof",
       {done_who(c), hex8(c.round.our_proof), hex8(u.eggs_proof)});
  // The count goes up before the comparison: 1 and 2 return here, 3 passes. complete_round sets it
  // back to 0, which is what makes the mismatches consecutive.
  if (++c.proof_mismatches <= kYieldAfterMismatches) return;
  info("CLUTCH: competing ceremony instance with {} (device {}, {} same-round mismatches) \u2014 YIELDED: this device "
       "answers the peer's next offer and never claims a round for this contact until then",
       {done_who(c), hex4(u.signer), LogValue::of_unsigned(c.proof_mismatches)});
  // Zeroed after the log line above has read it, so the next ceremony starts with its full
  // allowance.
  c.proof_mismatches = 0;
  c.yielded = true;
  reset_round(app, c);
}

// A peer that repeats its proof after we are Complete has probably not received ours. The checks
// run from settled to open: a woven chain, a retired re-arm, a cleared proof and a foreign proof
// each end the matter before any resend is granted.
void duplicate_proof(types::Contact& c, const network::status::ClutchCompleteReceived& u) {
  types::CeremonyRound& r = c.round;
  if (c.chain_woven) {
    info("CLUTCH: Ignoring duplicate proof from {} \u2014 chain already woven, rebroadcast retired", {done_who(c)});
    return;
  }
  // Has to precede the next check: retiring clears eggs_produced, so later duplicates would
  // otherwise log a cleared proof each time.
  if (c.proof_rearm_retired) return;
  if (!r.eggs_produced || !r.ceremony_id) {
    info("CLUTCH: Duplicate proof from {} but our proof/ceremony cleared \u2014 cannot re-send", {done_who(c)});
    return;
  }
  if (u.eggs_proof != r.our_proof) {
    info("CLUTCH: proof from {} belongs to a competing instance (ours={}... theirs={}...) \u2014 Complete stands, not "
         "re-arming",
         {done_who(c), hex8(r.our_proof), hex8(u.eggs_proof)});
    return;
  }
  // The count belongs to the contact, not to the round, and complete_round leaves it alone. Values
  // 0 to 39 re-arm; at 40 control falls through and the re-arm is retired.
  if (c.proof_rearms <= kRearmCap) {
    r.proof_resends_left = kRearmResends;
    ++c.proof_rearms;
    info("CLUTCH: Re-arming proof resend to {} \u2014 they re-sent their proof (our ClutchComplete was likely lost)",
         {done_who(c)});
    return;
  }
  c.proof_rearm_retired = true;
  r.eggs_produced = false;
  info("CLUTCH: giving up proof re-arm to {} \u2014 duplicate storm past the lifetime cap (peer can't place our proof); "
       "remove & re-add",
       {done_who(c)});
}

}  // namespace

// Narrows the frame down step by step: the token picks the contact, the signer must be one of its
// participants, the round must be ours, and only then does the clutch state choose what the proof
// does.
void on_clutch_complete(AppState& app, StatusCall& call, const network::status::ClutchCompleteReceived& u) {
  const network::SocketAddr reply = u.from;
  info("CLUTCH: Received complete proof (QXD verified) from {} proof={}...",
       {LogValue::of_text(reply.to_text()), hex8(u.eggs_proof)});
  if (!app.identity.user_identity_seed) return;
  const std::optional<TokenMatch> match = find_contact_for_token(app.contacts, own_ids(app), u.tok);
  if (!match) {
    info("CLUTCH: Received complete proof with unknown conversation_token {}", {hex8(u.tok)});
    return;
  }
  const std::size_t index = match->index;
  types::Contact& c = app.contacts[index];
  if (!device_is_participant(app, c, u.signer)) {
    info("CLUTCH: proof from untrusted/removed device {} \u2014 dropping", {hex8(u.signer)});
    return;
  }
  // Comes before the round check, so the peer is recorded even when its proof is then dropped as
  // belonging to another round.
  record_ceremony_peer(call, c, reply, u.signer);
  types::CeremonyRound& r = c.round;
  // Without a ceremony_id there is no round to compare, and the proof goes on to the state switch.
  if (r.ceremony_id && *r.ceremony_id != u.hp) {
    info("CLUTCH: proof from {} is for round {}\u2026 ours is {}\u2026 \u2014 cross-round echo dropped",
         {done_who(c), hex4(u.hp), hex4(*r.ceremony_id)});
    return;
  }
  switch (c.clutch_state) {
    case ClutchState::Pending:
      info("CLUTCH: Storing early proof from {} (we're still in Pending)", {done_who(c)});
      store_early(r, u);
      return;
    case ClutchState::AwaitingProof:
      // Our side of the comparison doesn't exist yet, so judging now would count a false mismatch
      // against the peer.
      if (!r.eggs_produced) {
        info("CLUTCH: Storing early proof from {} (AwaitingProof but our result not processed yet)", {done_who(c)});
        store_early(r, u);
      } else if (u.eggs_proof == r.our_proof) {
        complete_round(app, call, index, u.eggs_proof);
      } else {
        proof_mismatch(app, c, u);
      }
      return;
    case ClutchState::Complete:
      duplicate_proof(c, u);
      return;
  }
}

}  // namespace qorvat::app
