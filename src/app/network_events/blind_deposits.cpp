/*
 * Keeps the 32-byte secret in `app.s_slot` recoverable by leaving a blinded copy with contacts and
 * asking for it back when the slot is empty. blind_op_tick sends puts while the slot is filled and
 * gets while it is empty, and records each in `blind_ops`. on_blind_frame serves the puts and gets
 * of others and matches acks and srvs to those records by rid. A served secret can fill the slot
 * as live. Once the reachable contacts have all missed, generate_s_after_misses fills it as
 * provisional, and the first confirmed deposit makes it live.
 */
#include "qorvat/app/network_events/blind_deposits.hpp"

#include <string>
#include <utility>

#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "primitives/random.hpp"
#include "qorvat/network/blind/blind_jobs.hpp"
#include "qorvat/network/wire/blind_frame.hpp"
#include "qorvat/storage/contact_save_jobs.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/frame_sends.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/app/network_events/handlers/history_arms.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"

namespace qorvat::app {

namespace {

using logging::LogValue;
namespace ns = network::status;
namespace wire = network::wire;

LogValue text_of(std::string s) { return LogValue::of_text(std::move(s)); }
LogValue short_of(std::span<const std::uint8_t> key) { return LogValue::of_text(short_id(key)); }

// The current era key of the group record named by the sibling's friendship id.
const types::Key32* sibling_era_key(AppState& app, const types::Contact& c) {
  if (!c.friendship_id) return nullptr;
  const types::FriendshipChains* chains = chains_of_friendship(app, *c.friendship_id);
  if (chains == nullptr || !chains->lane_root) return nullptr;
  // Points into the chain record and is no copy, so it has to be used before that record changes.
  return &*chains->lane_root;
}

// Where a frame to the contact goes: its best address, else where `from` says.
ns::PtSendRequest request_to(const types::Contact& c, base::Bytes frame, const BlindKey& recipient,
                             const std::optional<network::SocketAddr>& from = std::nullopt) {
  ns::PtSendRequest r;
  r.frame = std::move(frame);
  r.relay_keys = sync::contact_device_keys(c);
  if (auto best = sync::contact_best_addrs(c)) {
    r.addr = best->primary;
    r.alt = best->alternate;
  } else if (from) {
    // With neither a best address nor a `from`, the address keeps its default; the relay keys and
    // the recipient key are set in all cases.
    r.addr = *from;
  }
  r.recipient_key = recipient;
  return r;
}

// Gives no signer without `network_requests`, so code that holds a signer may dereference that
// pointer, as commit_deposit does.
std::optional<wire::FrameSigner> device_signer(const AppState& app) {
  if (!app.network_requests) return std::nullopt;
  return sync::sibling_frame_signer(app);
}

// The result points into `c.blind`, so adding a deposit can invalidate it. Null means that this
// device has left nothing with us.
const types::BlindDeposit* deposit_of(const types::Contact& c, const BlindKey& device) {
  for (const types::BlindDeposit& d : c.blind) {
    if (d.device_key == device) return &d;
  }
  return nullptr;
}

// The job gets a clone, so changes made to the contact after this call are not part of what it
// saves.
void post_persist_contact(AppState& app, const types::Contact& c) {
  if (!app.storage) return;
  (void)app.seal_worker.post(storage::persist_contact_state(app.storage, types::clone_contact(c)));
}

// Both marks are needed: `blind_probed` keeps blind_op_tick from asking this contact again, and
// `probe_missed` lets generate_s_after_misses go ahead for the same call.
void mark_probed(AppState& app, StatusCall& call, const types::Contact& c) {
  app.blind_probed.insert(c.id);
  call.probe_missed = true;
}

// An entry of kind none counts as no operation, so callers need to test only for null.
BlindOp* op_of(AppState& app, const BlindKey& id) {
  auto it = app.blind_ops.find(id);
  return it == app.blind_ops.end() || it->second.kind == BlindOpKind::none ? nullptr : &it->second;
}

// The contact a put or get comes from: complete, holding the signer, under its token.
std::optional<std::size_t> blind_sender(AppState& app, const ns::BlindFrameReceived& u) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& c = app.contacts[i];
    // A missing token compares unequal to `u.tok`, so a contact for which none can be computed
    // never matches.
    if (c.clutch_state != types::ClutchState::Complete || !contact_holds_device(c, u.signer)) continue;
    if (blind_token(app, c) == u.tok) return i;
  }
  return std::nullopt;
}

// The contact our operation of `kind` with this rid went to; an answer counts
// only from a current device of it under its token.
std::optional<std::size_t> answered_op(AppState& app, const ns::BlindFrameReceived& u, BlindOpKind kind,
                                       std::string_view what) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& c = app.contacts[i];
    const BlindOp* op = op_of(app, c.id);
    if (op == nullptr || op->kind != kind || op->rid != u.rid) continue;
    // The rid matched, but the sender did not. The operation stays recorded, so the right device
    // can still answer it until it expires.
    if (!contact_holds_device(c, u.signer) || blind_token(app, c) != u.tok) {
      logging::info("BLIND: {} for {} REJECTED (device {} is not that contact's, or the token differs)",
                    {LogValue::of_text(std::string(what)), short_of(c.identity_hash), short_of(u.signer)});
      return std::nullopt;
    }
    return i;
  }
  return std::nullopt;
}

void commit_deposit(AppState& app, types::Contact& c, const ns::BlindFrameReceived& u, std::int64_t now) {
  bool replaced = false;
  // Keeps one deposit per device key: a newer one overwrites the old in place, and only an unknown
  // device adds an entry.
  for (types::BlindDeposit& d : c.blind) {
    if (d.device_key != u.signer) continue;
    d.data = u.blob;
    d.time = now;
    replaced = true;
    break;
  }
  if (!replaced) c.blind.push_back(types::BlindDeposit{u.signer, u.blob, now});
  std::optional<wire::FrameSigner> signer = device_signer(app);
  // The deposit is already in memory here. Without storage or a signer no job is posted, so the
  // sender gets no ack from this path.
  if (!app.storage || !signer) return;
  network::blind::BlindStoreJob job;
  job.contact = types::clone_contact(c);
  job.vault = app.storage;
  job.pt_send = app.network_requests->pt;
  // The frame is empty on purpose; the request is built only to work out the address and relay
  // keys for the reply.
  const ns::PtSendRequest to = request_to(c, {}, u.signer, u.from);
  job.reply = network::blind::BlindReply{to.addr, to.alt, u.signer, to.relay_keys};
  job.tok = u.tok;
  job.rid = u.rid;
  job.signer = std::move(*signer);
  (void)qorvat::app::post_boxed_job(app.seal_worker, [job = std::move(job)]() mutable { network::blind::blind_store_deposit(job); });
}

void on_put(AppState& app, std::size_t index, const ns::BlindFrameReceived& u, std::int64_t now) {
  types::Contact& c = app.contacts[index];
  if (c.sibling) {
    logging::info("BLIND: put on a sibling token REJECTED");
    return;
  }
  if (u.blob.size() != kBlindBlobSize) {
    logging::info("BLIND: put REJECTED (bad blob length)");
    return;
  }
  const types::BlindDeposit* held = deposit_of(c, u.signer);
  // The same blob again, as when the sender missed our ack. It is acknowledged straight away
  // without another write.
  if (held != nullptr && held->data == u.blob) {
    (void)deposit_war_take(app.deposit_war, c.identity_hash, u.signer);
    if (std::optional<wire::FrameSigner> signer = device_signer(app)) {
      auto ack = wire::build_blind_frame(wire::BlindKind::BlindAck, u.tok, u.rid, std::nullopt, std::nullopt, *signer,
                                         app.clock());
      if (ack) (void)send_frame_now(app, request_to(c, std::move(*ack), u.signer, u.from));
    }
    return;
  }
  if (held != nullptr) {
    // The war entry remembers the hash of the value being displaced, so a put that brings it back
    // shows two values taking turns. With A held, B stores {A, 0}; when A returns it matches and
    // stores {B, 1}.
    const BlindKey previous = primitives::blake3(held->data);
    const BlindKey incoming = primitives::blake3(u.blob);
    const std::optional<DepositWarValue> war = deposit_war_find(app.deposit_war, c.identity_hash, u.signer);
    const BlindKey last = war ? war->hash : BlindKey{};
    const std::uint32_t count = war ? war->count + 1 : 1;
    if (last != incoming) {
      (void)deposit_war_put(app.deposit_war, c.identity_hash, u.signer, {previous, 0});
    } else {
      (void)deposit_war_put(app.deposit_war, c.identity_hash, u.signer, {previous, count});
      if (count >= 3 && count % 8 != 0) {
        if (count == 3) {
          logging::info(
              "BLIND: deposit WAR from {} device {} \u2014 alternating values (two installs on one device key?); "
              "decimating commits 8:1 until it stabilizes",
              {short_of(c.identity_hash), short_of(u.signer)});
        }
        return;
      }
    }
  }
  commit_deposit(app, c, u, now);
}

void send_srv(AppState& app, const types::Contact& c, const ns::BlindFrameReceived& u, const wire::FrameSigner& signer,
              std::optional<base::ByteView> blob, std::string_view fail_line) {
  // The found flag follows from the blob, so passing nullopt sends an explicit "not found" answer
  // instead of silence.
  auto srv = wire::build_blind_frame(wire::BlindKind::BlindSrv, u.tok, u.rid, blob, blob.has_value(), signer, app.clock());
  if (!srv) {
    logging::info(fail_line, {text_of(srv.error())});
    return;
  }
  (void)send_frame_now(app, request_to(c, std::move(*srv), u.signer, u.from));
}

void on_get(AppState& app, std::size_t index, const ns::BlindFrameReceived& u) {
  std::optional<wire::FrameSigner> signer = device_signer(app);
  if (!signer) return;
  const types::Contact& c = app.contacts[index];
  if (c.sibling) {
    // A sibling is given S only once it is live, never while provisional, and sealed under the era
    // key of the shared group. If S or the key is not there, the reply still goes out with
    // found=0, so the sibling can count the miss.
    const types::Key32* era_key = app.s_slot.state == SSlotState::live ? sibling_era_key(app, c) : nullptr;
    std::optional<base::Bytes> sealed;
    if (era_key != nullptr) sealed = seal_s_for_sibling(app.s_slot.s, era_key->span());
    auto srv = wire::build_blind_frame(wire::BlindKind::BlindSrv, u.tok, u.rid,
                                       sealed ? std::optional<base::ByteView>(*sealed) : std::nullopt, sealed.has_value(),
                                       *signer, app.clock());
    if (!srv) {
      logging::info("BLIND: sibling srv build failed: {}", {text_of(srv.error())});
      return;
    }
    (void)send_frame_now(app, request_to(c, std::move(*srv), u.signer, u.from));
    logging::info("BLIND: served {} to sibling device {}",
                  {LogValue::of_text(sealed ? "sealed S" : "found=0 (no live S)"), short_of(u.signer)});
    return;
  }
  // Looked up by the signing device, so a contact's device gets back only what that same device
  // deposited.
  const types::BlindDeposit* held = deposit_of(c, u.signer);
  send_srv(app, c, u, *signer, held ? std::optional<base::ByteView>(held->data) : std::nullopt,
           "BLIND: srv build failed: {}");
  logging::info("BLIND: served {} to {} device {}",
                {LogValue::of_text(held ? "deposit" : "found=0 (no deposit)"), short_of(c.identity_hash),
                 short_of(u.signer)});
}

void on_ack(AppState& app, const ns::BlindFrameReceived& u) {
  const std::optional<std::size_t> index = answered_op(app, u, BlindOpKind::put, "ack");
  if (!index) return;
  types::Contact& c = app.contacts[*index];
  // Removed before anything else, so a repeated ack with the same rid finds no operation and is
  // ignored.
  app.blind_ops.erase(c.id);
  c.blind_deposited = true;
  if (app.storage) {
    network::blind::BlindMarkJob job{types::clone_contact(c), app.storage};
    (void)qorvat::app::post_boxed_job(app.seal_worker, [job = std::move(job)]() mutable { network::blind::blind_mark_deposited(job); });
  }
  logging::info("BLIND: deposit confirmed at {}", {short_of(c.identity_hash)});
  // The first ack proves that one contact holds the secret, so it stops being provisional. From
  // then on it is also served to siblings.
  if (app.s_slot.state == SSlotState::provisional) {
    // Copied out first, because fill_key_slot writes to the same slot this value is read from.
    const base::Secret<32> s = app.s_slot.s;
    const std::uint32_t id = s_id_of(s);
    logging::info("S: live (s_id={})", {text_of(s_id_text(id))});
    fill_key_slot(app.s_slot, SSlotState::live, s, id);
  }
}

void on_sibling_srv(AppState& app, StatusCall& call, types::Contact& c, const ns::BlindFrameReceived& u) {
  const types::Key32* era_key = sibling_era_key(app, c);
  std::optional<base::Secret<32>> s = era_key ? open_sibling_s(u.blob, era_key->span()) : std::nullopt;
  if (!s) {
    logging::info("BLIND: CRITICAL \u2014 sibling-served S failed AEAD/check; treating as miss");
    mark_probed(app, call, c);
    return;
  }
  const std::uint32_t id = s_id_of(*s);
  // Between siblings the lower id wins, so both sides settle on the same secret without further
  // messages. With ours 7 and theirs 5 we adopt 5; with ours 5 and theirs 7 we keep ours. A slot
  // that is not live takes the served secret whatever its id.
  if (app.s_slot.state == SSlotState::live && app.s_slot.s_id == id) {
    logging::info("S: sibling cross-check OK (same epoch)");
  } else if (app.s_slot.state == SSlotState::live && id < app.s_slot.s_id) {
    logging::info(
        "S: CRITICAL \u2014 divergent epochs across the fleet; ADOPTING the lower ({} < {}) and redepositing everywhere",
        {text_of(s_id_text(id)), text_of(s_id_text(app.s_slot.s_id))});
    fill_key_slot(app.s_slot, SSlotState::live, *s, id);
    // Friends still hold the blind of the secret just given up, so clearing the flag makes
    // blind_op_tick deposit the new one. Siblings are left out because they are never sent puts.
    for (types::Contact& other : app.contacts) {
      if (!other.sibling) other.blind_deposited = false;
    }
  } else if (app.s_slot.state == SSlotState::live) {
    logging::info(
        "S: CRITICAL \u2014 divergent epochs across the fleet; keeping the lower ({} < {}), sibling converges on its "
        "next probe",
        {text_of(s_id_text(app.s_slot.s_id)), text_of(s_id_text(id))});
  } else {
    logging::info("S: adopted from fleet sibling (check OK, s_id={})", {text_of(s_id_text(id))});
    fill_key_slot(app.s_slot, SSlotState::live, *s, id);
  }
  zeroize_optional_key32(s);
}

void on_friend_srv(AppState& app, StatusCall& call, types::Contact& c, const ns::BlindFrameReceived& u) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr) return;
  // Must be derived from the same two inputs as in blind_op_tick, the device seed and the
  // contact's identity key; otherwise our own deposits could not be unblinded.
  base::Secret<32> pad = blind_pad(keys->ed25519().seed(), c.identity_key);
  std::optional<base::Secret<32>> s = unblind_s(u.blob, pad);
  // Wiped before the result is looked at, so the failure return below does not leave the pad
  // behind.
  zeroize_key32(pad.span());
  if (!s) {
    logging::info("BLIND: CRITICAL \u2014 served blob failed the check from {} (tampered?); treating as miss",
                  {short_of(c.identity_hash)});
    mark_probed(app, call, c);
    return;
  }
  const std::uint32_t id = s_id_of(*s);
  if (app.s_slot.state == SSlotState::live && app.s_slot.s_id == id) {
    logging::info("BLIND: cross-check OK (same S epoch)");
  } else if (app.s_slot.state == SSlotState::live) {
    logging::info("BLIND: CRITICAL \u2014 divergent S epoch from {} (theirs {}, ours {}); keeping ours + redepositing",
                  {short_of(c.identity_hash), text_of(s_id_text(id)), text_of(s_id_text(app.s_slot.s_id))});
    // Unlike with siblings, the ids are not compared for order here: our live secret stays, and
    // the cleared flag has the next tick replace the friend's copy.
    c.blind_deposited = false;
  } else {
    logging::info("S: reconstituted from friend blind (check OK, s_id={})", {text_of(s_id_text(id))});
    fill_key_slot(app.s_slot, SSlotState::live, *s, id);
    // This friend evidently holds a blind of the secret just adopted, so no new put is needed
    // there, and the flag is saved with the contact.
    c.blind_deposited = true;
    post_persist_contact(app, c);
  }
  zeroize_optional_key32(s);
}

void on_srv(AppState& app, StatusCall& call, const ns::BlindFrameReceived& u) {
  const std::optional<std::size_t> index = answered_op(app, u, BlindOpKind::get, "srv");
  if (!index) return;
  types::Contact& c = app.contacts[*index];
  app.blind_ops.erase(c.id);
  // The fixed blob size applies to friends only, since a sibling sends a sealed secret instead. A
  // friend's blob of any other length is handled as a miss.
  if (!u.found || (!c.sibling && u.blob.size() != kBlindBlobSize)) {
    logging::info("BLIND: no deposit at {} (found=0)", {short_of(c.identity_hash)});
    mark_probed(app, call, c);
    return;
  }
  if (c.sibling) {
    on_sibling_srv(app, call, c, u);
  } else {
    on_friend_srv(app, call, c, u);
  }
}

}  // namespace

// Shared by blind_op_tick and generate_s_after_misses, so a contact that is not asked does not
// hold up the generation of a new secret either.
bool blind_eligible(const types::Contact& c) {
  return c.online && c.chain_woven && c.clutch_state == types::ClutchState::Complete;
}

// Receivers compare the token in a frame with the one they compute here, so both ends have to
// arrive at the same value. For a sibling our side is the sibling party id instead of the ordinary
// one.
std::optional<BlindKey> blind_token(AppState& app, const types::Contact& c) {
  std::optional<types::Id32> ours = c.sibling ? our_sibling_party_id(app) : types::party_id(app.identity, false);
  if (!ours) return std::nullopt;
  const types::Id32 ids[] = {*ours, c.identity_key};
  return types::conversation_token(ids);
}

void blind_op_tick(AppState& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (!app.identity.user_identity_seed || keys == nullptr || !app.network_requests) return;
  const std::optional<wire::FrameSigner> signer = device_signer(app);
  if (!signer) return;
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  // A provisional secret counts as present, and it has to: only the ack to a put can make it live.
  const bool have_s = app.s_slot.state != SSlotState::empty;
  // Copied after the last early return. The loop skips contacts with `continue` alone, so the wipe
  // at the end is always reached.
  base::Secret<32> s = app.s_slot.s;
  for (types::Contact& c : app.contacts) {
    if (!blind_eligible(c)) continue;
    if (BlindOp* op = op_of(app, c.id)) {
      // Up to the expiry there is at most one operation per contact. After it, the entry goes and
      // the same pass sends a new one with a fresh rid, so a late answer to the old rid no longer
      // matches.
      if (now - op->started <= kBlindOpExpiryTicks) continue;
      logging::info("BLIND: in-flight op expired \u2014 retrying");
      app.blind_ops.erase(c.id);
    }
    // With a secret, skips contacts that already hold it and siblings, which fetch it by get.
    // Without one, skips contacts whose probe already missed.
    if (have_s ? (c.blind_deposited || c.sibling) : app.blind_probed.contains(c.id)) continue;
    if (!sync::contact_best_addrs(c) || !c.pubkey) continue;
    const std::optional<BlindKey> tok = blind_token(app, c);
    if (!tok) continue;
    BlindKey rid{};
    primitives::random_bytes(rid);
    std::expected<base::Bytes, std::string> frame;
    if (have_s) {
      base::Secret<32> pad = blind_pad(keys->ed25519().seed(), c.identity_key);
      base::Bytes blob = blind_s(s, pad);
      zeroize_key32(pad.span());
      frame = wire::build_blind_frame(wire::BlindKind::BlindPut, *tok, rid, base::ByteView(blob), std::nullopt, *signer,
                                      app.clock());
      base::wipe(blob);
    } else {
      frame = wire::build_blind_frame(wire::BlindKind::BlindGet, *tok, rid, std::nullopt, std::nullopt, *signer,
                                      app.clock());
    }
    if (!frame) {
      logging::info("BLIND: frame build failed: {}", {text_of(frame.error())});
      continue;
    }
    // Recorded only once the frame is built, so a failed build is tried again on the next tick,
    // and before the send, so the answer finds its operation. If the frame gets lost, the expiry
    // clears the entry.
    app.blind_ops[c.id] = BlindOp{rid, now, have_s ? BlindOpKind::put : BlindOpKind::get};
    logging::info("BLIND: {} {}", {LogValue::of_text(have_s ? "depositing our blind with" : "probing for our deposit at"),
                                   short_of(c.identity_hash)});
    (void)send_frame_now(app, request_to(c, std::move(*frame), *c.pubkey));
  }
  zeroize_key32(s.span());
}

void generate_s_after_misses(AppState& app, StatusCall& call) {
  // Runs only in a call that has just recorded a miss. With three eligible contacts, two misses
  // change nothing while the third get is open; the third miss brings control back here.
  if (!call.probe_missed || app.s_slot.state != SSlotState::empty) return;
  bool any = false;
  for (const types::Contact& c : app.contacts) {
    if (c.sibling && !c.locked_out && !app.blind_probed.contains(c.id)) return;  // a sibling may hold S, online or not
    if (!blind_eligible(c)) continue;
    any = true;
    const BlindOp* op = op_of(app, c.id);
    if ((op != nullptr && op->kind == BlindOpKind::get) || !app.blind_probed.contains(c.id)) return;
  }
  // With no eligible contact nobody could take a deposit, so no secret is made yet.
  if (!any) return;
  base::Secret<32> s;
  primitives::random_bytes(s.span());
  logging::info("S: generated (provisional) \u2014 no deposit found at any reachable friend");
  fill_key_slot(app.s_slot, SSlotState::provisional, s);
  zeroize_key32(s.span());
  // These flags speak of an earlier secret. Cleared before the tick below, they let it send puts
  // for the new one at once.
  for (types::Contact& c : app.contacts) c.blind_deposited = false;
  blind_op_tick(app);
}

void on_blind_frame(AppState& app, StatusCall& call, const ns::BlindFrameReceived& u) {
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  // Comes before any lookup, so a frame created too long ago or too far ahead is dropped without a
  // reply or a log line.
  if (outside_time_window(app, now, static_cast<std::int64_t>(u.created), kBlindStaleTicks, kBlindAheadTicks)) return;
  if (!app.identity.user_identity_seed) return;
  switch (u.kind) {
    case ns::BlindKind::put:
    case ns::BlindKind::get: {
      // Puts and gets are requests from others, so the sender is found by device and token. Acks
      // and srvs answer us and are matched against our own recorded operations instead.
      const std::optional<std::size_t> index = blind_sender(app, u);
      if (!index) {
        logging::info("BLIND: put/get REJECTED (unknown token or unauthorized device)");
        return;
      }
      if (u.kind == ns::BlindKind::put) {
        on_put(app, *index, u, now);
      } else {
        on_get(app, *index, u);
      }
      return;
    }
    case ns::BlindKind::ack:
      on_ack(app, u);
      return;
    case ns::BlindKind::srv:
      on_srv(app, call, u);
      return;
  }
}

// One arm is enough, since the four kinds arrive as the same update type and are told apart inside
// on_blind_frame.
void install_blind_arms(StatusHandlers& handlers) { add_status_arm(handlers, &on_blind_frame); }

}  // namespace qorvat::app
