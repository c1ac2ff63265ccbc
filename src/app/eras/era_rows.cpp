/*
 * Handles the Init, Resp and Nudge rows that move a friendship to its next era. The responder
 * encapsulates to the Init's keys, derives the new era, keeps it pending and answers with a Resp;
 * the initiator opens that, derives the same era and cuts over at once. KEM work runs off the UI
 * thread: on_init() and on_resp() check the row and post a step, and take_era_steps() hands the
 * result to finish_init() or finish_resp(). Contacts and chains can change in between, so the
 * finishers first take the job mark and then repeat the era checks.
 */
#include "qorvat/app/eras/era_rows.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/ceremony/offer_sends.hpp"
#include "qorvat/app/eras/era_jobs.hpp"
#include "qorvat/types/contact_lookup.hpp"
#include "qorvat/app/eras/era_repair.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/chains_gate.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"

namespace qorvat::app::era {

namespace {

using logging::LogValue;

std::string row_nonce_hex(const Id32& nonce) { return base::to_hex(base::ByteView(nonce).first(4)); }

// One non-empty part is enough here. Material that is incomplete or malformed shows up later, when
// the encapsulation or decapsulation comes back empty.
bool carries_keys(const conversation::ParsedPackage& package) {
  const auto& k = package.era_keys;
  return k && (!k->mlkem.empty() || !k->x25519.empty() || !k->hqc.empty());
}

types::FriendshipChains* chains_for(AppState& app, const types::Contact& c) {
  return c.friendship_id ? chains_of_friendship(app, *c.friendship_id) : nullptr;
}

// Init steps 3 to 5: our era is the one the Init ratchets from, and it names the next one.
bool init_fits(const std::string& label, const types::FriendshipChains& chains, const conversation::ControlValue& row) {
  const std::optional<std::uint32_t> ours = types::era_tag(chains);
  if (!ours) return false;
  if (row.ctl_tag != *ours) {
    // A match with the retired era changes only the log text; the Init is dropped either way.
    const bool retired = chains.retired && chains.retired->tag == row.ctl_tag;
    logging::info("ERA: {} Init ratchets from {} but we are on {} \u2014 {}; dropped",
                  {LogValue::of_text(label), LogValue::of_text(era_tag_text(row.ctl_tag)),
                   LogValue::of_text(era_tag_text(*ours)),
                   LogValue::of_text(retired ? "the peer is on our RETIRED era (its pong will show it)" : "unknown prior")});
    return false;
  }
  // Only the direct successor fits: holding era#4 we accept an Init for era#5 and drop one for
  // era#4 or era#6.
  if (row.num != chains.era_index + 1) {
    logging::info("ERA: {} Init names era#{} but we hold era#{} \u2014 dropped",
                  {LogValue::of_text(label), LogValue::of_unsigned(row.num), LogValue::of_unsigned(chains.era_index)});
    return false;
  }
  return true;
}

// Echoes the Init's nonce, era number and prior tag, which on_resp() compares with the ratchet in
// flight. The set is not echoed; the initiator uses the one stored with its ephemeral.
conversation::ControlValue resp_of(const conversation::ControlValue& init) {
  return conversation::ControlValue{
      .tag = kEraControlTag, .sub_kind = kEraResp, .nonce = init.nonce, .num = init.num, .ctl_tag = init.ctl_tag};
}

// Requires cached_resp to be set. It sends the stored answer again instead of encapsulating anew,
// because a fresh encapsulation would derive keys different from those already pending here.
void resend_cached_resp(AppState& app, std::size_t contact, const conversation::ControlValue& row) {
  types::Contact& c = app.contacts[contact];
  const types::FriendshipChains* chains = chains_for(app, c);
  // Reuses the stamp of the first Resp while its pending era still holds it, so the repeat goes
  // out under the same timestamp. Without one it takes a new stamp.
  const std::int64_t stamp =
      chains && chains->pending && chains->pending->resp_osc ? *chains->pending->resp_osc : message_stamp();
  const types::EraKeyMaterial answer = c.cached_resp->answer.clone();
  const std::string label = ceremony_label(c);
  const bool sent = send_chat_message(
      app, contact, ChatMessage{.timestamp = stamp, .era_keys = package_keys(answer), .control = resp_of(row)});
  logging::info("ERA: {} duplicate Init (nonce {}\u2026) \u2014 cached Resp {}",
                {LogValue::of_text(label), LogValue::of_text(row_nonce_hex(row.nonce)),
                 LogValue::of_text(sent ? "re-sent" : "not re-sent (in flight or window full)")});
}

void on_init(AppState& app, std::size_t contact, const conversation::ControlValue& row,
             const conversation::ParsedPackage& package) {
  types::Contact& c = app.contacts[contact];
  const std::string label = ceremony_label(c);
  if (!carries_keys(package)) {
    logging::info("ERA: {} Init without KEM material \u2014 dropped", {LogValue::of_text(label)});
    return;
  }
  // Tested before init_fits(), so a peer that missed our Resp still gets it again after our own
  // era has moved on and the Init no longer fits.
  if (c.cached_resp && c.cached_resp->nonce == row.nonce) {
    resend_cached_resp(app, contact, row);
    return;
  }
  if (const EraJobMark* answering = era_job_of(app, c.id, EraJobKind::Answer); answering && answering->nonce == row.nonce) {
    logging::info("ERA: {} duplicate Init (nonce {}\u2026) \u2014 its Resp is still being made",
                  {LogValue::of_text(label), LogValue::of_text(row_nonce_hex(row.nonce))});
    return;
  }
  // Cannot be null here: handle_era_row() has already checked that the contact has chains.
  const types::FriendshipChains& chains = *chains_for(app, c);
  if (!init_fits(label, chains, row)) return;
  // The encapsulation leaves the UI thread; the Resp is built when it is back.
  types::EraKeyMaterial keys = era_keys_of(*package.era_keys);
  // Marked before posting so that the mark exists when the result returns. If an Init with nonce B
  // arrives while nonce A is being answered, B replaces the mark and A's result is later discarded
  // by finish_init().
  mark_era_job(app, c.id, EraJobKind::Answer, row.nonce);
  // The step owns copies of the id, row and keys and does not touch AppState, which belongs to the
  // UI thread.
  const bool posted = post_era_step(app, [id = c.id, row, keys = std::move(keys)]() mutable -> EraStepResult {
    std::optional<types::EraEncapsulation> enc = crypto::clutch::encapsulate_era_fresh(keys, row.set);
    return InitAnswered{id, row, std::move(keys), std::move(enc)};
  });
  // Without this a step that was not queued would leave its mark behind, and repeats of this Init
  // would be dismissed as still being answered.
  if (!posted) (void)take_era_job(app, c.id, EraJobKind::Answer, row.nonce);
}

// Second half of on_init(), run once the encapsulation is back. It derives the next era, installs
// it as pending and sends the Resp; our current era stays in use until the cutover.
void finish_init(AppState& app, InitAnswered done) {
  const std::optional<std::size_t> at = types::contact_index_by_id(app.contacts, done.contact_id);
  if (!take_era_job(app, done.contact_id, EraJobKind::Answer, done.row.nonce) || !at) return;
  types::Contact& c = app.contacts[*at];
  const std::string label = ceremony_label(c);
  const conversation::ControlValue& row = done.row;
  if (!done.encapsulation) {
    logging::info("ERA: {} Init KEM material malformed (set {}) \u2014 dropped",
                  {LogValue::of_text(label), LogValue::of_unsigned(row.set)});
    return;
  }
  types::FriendshipChains* chains = chains_for(app, c);
  // Checked a second time because the era may have moved while the worker ran. The current lane
  // root is also needed, as the new keys are derived from it.
  if (chains == nullptr || !init_fits(label, *chains, row) || !chains->lane_root) return;
  const types::EraEncapsulation& enc = *done.encapsulation;
  // Covers the Init's public keys and our answer. The initiator hashes the same values in
  // finish_resp(), so a difference in any of them gives the two sides different era keys.
  const crypto::Hash32 transcript =
      crypto::clutch::era_transcript_hash(chains->token, row.num, row.nonce, row.set, done.init_keys, enc.answer);
  types::EraKeys keys = crypto::clutch::derive_era_keys(chains->friendship_id, row.num, chains->lane_root->span(),
                                                        chains->history_key, enc.fresh.span(), transcript);
  // The tag comes from the new lane root, so both sides reach the same tag without sending it.
  const std::uint32_t tag = types::era_tag_of_key(keys.lane_root.span());
  const std::optional<std::uint32_t> replaced =
      chains->pending ? std::optional<std::uint32_t>(chains->pending->tag) : std::nullopt;
  // One stamp serves both the pending era and the message, which lets resend_cached_resp() find
  // the original one later.
  const std::int64_t stamp = message_stamp();
  types::PendingEra pending{.index = row.num,
                            .root = keys.lane_root,
                            .tag = tag,
                            .history_key = keys.history_key,
                            .resp_osc = stamp};
  // A newer Init from the same prior era supersedes an unfinished one. Its tag was saved above for
  // the log line.
  chains->pending.reset();
  types::set_pending_era(*chains, std::move(pending), app.clock());
  // The values needed later are copied out of chains here, ahead of the persist and send calls
  // that receive the whole app state.
  const std::uint64_t from = chains->era_index;
  const Id32 friendship = chains->friendship_id;
  // Persisted before the Resp is sent, because the peer cuts over as soon as it opens the Resp and
  // we then need this pending era to follow.
  persist_friendship_chains(app, friendship);
  // Cached before the send and kept even if that fails, so a repeated Init receives this same
  // answer.
  c.cached_resp = types::EraRespCache{row.nonce, enc.answer.clone()};
  const bool sent = send_chat_message(
      app, *at, ChatMessage{.timestamp = stamp, .era_keys = package_keys(enc.answer), .control = resp_of(row)});
  const std::string replacing = replaced ? " (replacing stale pending " + era_tag_text(*replaced) + ")" : std::string();
  logging::info("ERA: {} era#{} \u2192 era#{} Resp {} \u2014 {} installed PENDING{}; cut over on its ACK or the peer's "
                "first tagged frame",
                {LogValue::of_text(label), LogValue::of_unsigned(from), LogValue::of_unsigned(row.num),
                 LogValue::of_text(sent ? "sent" : "NOT sent (window full \u2014 the held-row sweep retries)"),
                 LogValue::of_text(era_tag_text(tag)), LogValue::of_text(replacing)});
}

void on_resp(AppState& app, std::size_t contact, const conversation::ControlValue& row,
             const conversation::ParsedPackage& package) {
  types::Contact& c = app.contacts[contact];
  const std::string label = ceremony_label(c);
  if (!carries_keys(package)) {
    logging::info("ERA: {} Resp without KEM material \u2014 dropped", {LogValue::of_text(label)});
    return;
  }
  // Taken out of the contact before the checks, so any Resp carrying keys ends the ratchet. If a
  // check below fails, the ephemerals are destroyed with the local and a new proposal is needed.
  std::optional<types::EraEphemeral> ratchet = std::exchange(c.ratchet_in_flight, std::nullopt);
  if (!ratchet) {
    logging::info("ERA: {} Resp with no ratchet in flight (a restart aborted it) \u2014 dropped; the next edge proposes "
                  "afresh",
                  {LogValue::of_text(label)});
    return;
  }
  // All three must agree with our Init. If we sent nonce A for era#5 from tag T, a Resp with
  // another nonce, another number or another prior tag belongs to some other exchange.
  if (ratchet->nonce != row.nonce || ratchet->era != row.num || ratchet->prior != row.ctl_tag) {
    logging::info("ERA: {} Resp does not match the ratchet in flight ({} vs era#{} nonce {}\u2026 prior {}) \u2014 "
                  "dropped",
                  {LogValue::of_text(label), LogValue::of_text(types::describe(*ratchet)), LogValue::of_unsigned(row.num),
                   LogValue::of_text(row_nonce_hex(row.nonce)), LogValue::of_text(era_tag_text(row.ctl_tag))});
    return;
  }
  const std::optional<std::uint32_t> ours = types::era_tag(*chains_for(app, c));
  // The Resp can match our Init and still be too late if the chains have since moved to another
  // era. An empty tag compares unequal and is dropped as well.
  if (ours != row.ctl_tag) {
    logging::info("ERA: {} our era moved under the ratchet (now {}) \u2014 Resp dropped, ephemerals discarded",
                  {LogValue::of_text(label), LogValue::of_text(era_tag_text(ours.value_or(0)))});
    return;
  }
  // The decapsulation leaves the UI thread; the era rotates when it is back.
  mark_era_job(app, c.id, EraJobKind::Opening, row.nonce);
  // The ephemerals move into the step and come back in RespOpened, since finish_resp() needs their
  // public keys and set for the transcript.
  const bool posted = post_era_step(app, [id = c.id, row, ratchet = std::move(*ratchet),
                                          answer = era_keys_of(*package.era_keys)]() mutable -> EraStepResult {
    std::optional<base::Secret<32>> fresh = crypto::clutch::decapsulate_era_fresh(ratchet, answer);
    return RespOpened{id, row, std::move(ratchet), std::move(answer), std::move(fresh)};
  });
  // The ratchet has already gone into the rejected step, so clearing the mark is all that remains
  // and the exchange has to start again with a new Init.
  if (!posted) (void)take_era_job(app, c.id, EraJobKind::Opening, row.nonce);
}

// Second half of on_resp(). Unlike the responder, this side does not wait with the new era: it
// installs it as pending and rotates in the same call.
void finish_resp(AppState& app, RespOpened done) {
  const std::optional<std::size_t> at = types::contact_index_by_id(app.contacts, done.contact_id);
  if (!take_era_job(app, done.contact_id, EraJobKind::Opening, done.row.nonce) || !at) return;
  const types::Contact& c = app.contacts[*at];
  const std::string label = ceremony_label(c);
  if (!done.fresh) {
    logging::info("ERA: {} Resp KEM material malformed \u2014 dropped", {LogValue::of_text(label)});
    return;
  }
  types::FriendshipChains* chains = chains_for(app, c);
  if (chains == nullptr) return;
  const std::optional<std::uint32_t> ours = types::era_tag(*chains);
  // Same check as in on_resp(), needed again because the era can move while the decapsulation
  // runs.
  if (ours != done.row.ctl_tag) {
    logging::info("ERA: {} our era moved under the ratchet (now {}) \u2014 Resp dropped, ephemerals discarded",
                  {LogValue::of_text(label), LogValue::of_text(era_tag_text(ours.value_or(0)))});
    return;
  }
  if (!chains->lane_root) return;
  const types::EraEphemeral& ratchet = done.ratchet;
  // Must mirror the responder's inputs in value and order: our public keys first, then the peer's
  // answer. The set comes from our ephemeral because the Resp row carries none.
  const crypto::Hash32 transcript = crypto::clutch::era_transcript_hash(
      chains->token, done.row.num, done.row.nonce, ratchet.set, ratchet.public_keys, done.answer);
  types::EraKeys keys = crypto::clutch::derive_era_keys(chains->friendship_id, done.row.num, chains->lane_root->span(),
                                                        chains->history_key, done.fresh->span(), transcript);
  const std::uint32_t tag = types::era_tag_of_key(keys.lane_root.span());
  // Has no resp_osc, as this side sends no Resp that might need repeating.
  types::PendingEra next{.index = done.row.num, .root = keys.lane_root, .tag = tag, .history_key = keys.history_key};
  chains->pending.reset();
  // rotate_era() works on the pending slot, so the new era passes through it even though it is
  // used at once.
  types::set_pending_era(*chains, std::move(next), app.clock());
  const std::size_t pendings = chains->pending_rows.size();
  const auto cut = types::rotate_era(*chains, network::process_time_base(), app.clock());
  if (!cut) {
    logging::info("ERA: {} Resp accepted but nothing to cut over \u2014 no current root?", {LogValue::of_text(label)});
    return;
  }
  logging::info("ERA: {} cut over {} \u2192 {} (era#{}) on the peer's Resp \u2014 {} pending(s) re-serve on the fresh "
                "lane; old era retired for the straggler window",
                {LogValue::of_text(label), LogValue::of_text(era_tag_text(cut->retired_tag)),
                 LogValue::of_text(era_tag_text(cut->current_tag)), LogValue::of_unsigned(done.row.num),
                 LogValue::of_unsigned(pendings)});
  // Copied so that the reference passed on does not point into the chains being saved.
  const Id32 friendship = chains->friendship_id;
  persist_and_release(app, *at, friendship);
}

// The peer asks us to act and names the era it is on. If that is ours, the normal repair runs; if
// it is the era our last heavy weave retired, the peer needs a full re-key; anything else is
// ignored.
void on_nudge(AppState& app, std::size_t contact, const conversation::ControlValue& row) {
  types::Contact& c = app.contacts[contact];
  const types::FriendshipChains& chains = *chains_for(app, c);
  const std::optional<std::uint32_t> ours = types::era_tag(chains);
  if (ours && *ours == row.ctl_tag) {
    run_era_repair(app, contact, types::NudgeReceived{});
    return;
  }
  const std::string label = ceremony_label(c);
  if (chains.retired && chains.retired->heavy && chains.retired->tag == row.ctl_tag && !c.sibling) {
    // With no ceremony of ours under way, or no keypairs to offer from, the repair logic decides.
    // Otherwise our half-finished offer is sent again, which avoids starting a second ceremony
    // beside it.
    if (c.clutch_state == types::ClutchState::Complete || !c.round.keypairs) {
      logging::info("ERA: {} nudged from our retired era {} \u2014 stranded; re-keying",
                    {LogValue::of_text(label), LogValue::of_text(era_tag_text(row.ctl_tag))});
      // Passes the retired era as a stale sighting, so gather_era_facts() sees an observed tag
      // equal to the retired one, as its stranded test demands.
      run_era_repair(app, contact, types::StaleEraObserved{chains.retired->index, row.ctl_tag});
    } else {
      logging::info("ERA: {} nudged from our retired era {} \u2014 stranded; re-firing our pending offer",
                    {LogValue::of_text(label), LogValue::of_text(era_tag_text(row.ctl_tag))});
      // Makes the offer count as unsent again before asking for it to be resent.
      c.round.offer_sent = false;
      resend_clutch_offer(app, contact);
    }
    return;
  }
  logging::info("ERA: {} nudged from {} but we are on {} \u2014 ignored (its pong or our chain-sync converges it)",
                {LogValue::of_text(label), LogValue::of_text(era_tag_text(row.ctl_tag)),
                 LogValue::of_text(era_tag_text(ours))});
}

}  // namespace

// Converts to the message form; era_keys_of() is the way back. Both fill the fields by position,
// so the two structs must keep the order mlkem, x25519, hqc.
conversation::EraKeyMaterial package_keys(const types::EraKeyMaterial& keys) {
  return conversation::EraKeyMaterial{keys.mlkem, keys.x25519, keys.hqc};
}

types::EraKeyMaterial era_keys_of(const conversation::EraKeyMaterial& keys) {
  return types::EraKeyMaterial{keys.mlkem, keys.x25519, keys.hqc};
}

// Entry point for era rows. The check here is what lets the handlers index the contact and
// dereference its chains without testing again.
void handle_era_row(AppState& app, std::size_t contact, const conversation::ControlValue& row,
                    const conversation::ParsedPackage& package) {
  if (contact >= app.contacts.size() || chains_for(app, app.contacts[contact]) == nullptr) return;
  switch (row.sub_kind) {
    case kEraInit:
      on_init(app, contact, row, package);
      return;
    case kEraResp:
      on_resp(app, contact, row, package);
      return;
    // Every sub_kind other than Init and Resp is treated as a Nudge, so a new kind needs its own
    // case above.
    default:
      on_nudge(app, contact, row);
      return;
  }
}

void on_era_cadence(AppState& app, std::size_t contact) { run_era_repair(app, contact, types::CadenceReached{}); }

// Drains the finished worker steps in arrival order and reports whether there were any. Call it on
// the UI thread, since the finishers change contacts and chains.
bool take_era_steps(AppState& app) {
  bool any = false;
  while (auto result = app.era_results.rx.try_recv()) {
    any = true;
    if (auto* init = std::get_if<InitAnswered>(&*result)) {
      finish_init(app, std::move(*init));
    } else {
      // std::get throws on any other alternative, so a new kind of step result needs a branch
      // here.
      finish_resp(app, std::move(std::get<RespOpened>(*result)));
    }
  }
  return any;
}

void persist_friendship_chains(AppState& app, const Id32& friendship) {
  if (const types::FriendshipChains* chains = chains_of_friendship(app, friendship)) persist_chains(app, *chains, {});
}

// Saves a friendship after its era changed. Group chains are saved with their molecule state and
// nothing is flushed; otherwise the chains are persisted first and then the contact's held
// messages are flushed, so the new era is stored before messages go out on it.
void persist_and_release(AppState& app, std::size_t contact, const Id32& friendship) {
  const types::FriendshipChains* chains = chains_of_friendship(app, friendship);
  if (chains != nullptr && chains->group) {
    save_molecule_state(app, friendship);
    return;
  }
  persist_friendship_chains(app, friendship);
  flush_held(app, contact);
}

}  // namespace qorvat::app::era
