/*
 * Turns finished ceremony results from the worker channel into held state: a pair secret, the
 * friendship's chains, the contact's clutch state and a proof for the peer.
 * check_clutch_ceremonies drives it and drops a result whose round or era has moved on before
 * anything is stored. It then adopts the chains, weighs a proof the peer sent early, and saves the
 * contact and its round. Last come the chains write, with our proof gated behind it so that the
 * peer does not hear of chains we have not stored, and the chain probe.
 */
#include "qorvat/app/ceremony/ceremony_adoption.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/encoding.hpp"
#include "base/fatal.hpp"
#include "base/wipe_whole.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/chain_upkeep.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/messaging/chain_probe.hpp"
#include "qorvat/app/messaging/chains_gate.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/storage/friendship_progress.hpp"
#include "qorvat/app/reach/contact_reach.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;
using types::Id32;

// The retransmissions of our proof the network tick may still make.
constexpr std::uint8_t kProofResends = 5;
// Frames of a retired era still read after an adoption.
constexpr std::uint64_t kStragglerFrames = 64;


std::string tag_text(std::optional<std::uint32_t> tag) {
  if (!tag) return "none";
  // Eight hex digits and the terminating zero.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", *tag);
  return text;
}

// The pointer goes into app.contacts and holds until that vector changes.
types::Contact* result_contact(AppState& app, const Id32& id) {
  auto it = std::find_if(app.contacts.begin(), app.contacts.end(), [&](const types::Contact& c) { return c.id == id; });
  return it == app.contacts.end() ? nullptr : &*it;
}

// A dropped result still ends the running completion; otherwise the round would go on looking
// busy. The history key is wiped while its bytes can still be reached, before the reset.
void drop_stale(types::Contact& c, types::CeremonyResult& result) {
  c.round.completion_running = false;
  if (result.chains.history_key) base::wipe(result.chains.history_key->span());
  result.chains.history_key.reset();
}

// A result for a round or era the contact no longer holds: logged and dropped.
bool stale_result(AppState& app, types::Contact& c, types::CeremonyResult& result) {
  // A slot with no ceremony id at all counts as stale too.
  if (!c.round.ceremony_id || *c.round.ceremony_id != result.ceremony_id) {
    info("CLUTCH: ceremony result is for round {}\u2026 but the slot is on {} \u2014 stale round, dropped",
         {hex4(result.ceremony_id),
          c.round.ceremony_id ? hex4(*c.round.ceremony_id) : LogValue::of_text("none")});
    drop_stale(c, result);
    return true;
  }
  // A woven result is built on an era we held, so it has to pass the era check below as well;
  // other results are accepted on the round alone.
  if (result.woven != 1) return false;
  const types::FriendshipChains* entry = chains_of_friendship(app, result.chains.friendship_id);
  const std::optional<std::uint32_t> held = entry == nullptr ? std::nullopt : types::era_tag(*entry);
  // A result woven from 0000000a is kept while we hold 0000000a, and dropped once we hold 0000000b
  // or no era at all.
  if (held && *held == result.woven_from_tag) return false;
  info("ERA: woven result ratchets from {} but we now hold {} \u2014 stale round, dropped",
       {LogValue::of_text(tag_text(result.woven_from_tag)), LogValue::of_text(tag_text(held))});
  drop_stale(c, result);
  return true;
}

void store_pair_secret(AppState& app, const types::Contact& c, const types::CeremonyResult& result,
                       const Id32& our_device) {
  // Without the peer's device key there is no pair address, and without storage nowhere to put the
  // secret. The ceremony goes on in both cases.
  if (!c.pubkey || !app.storage) return;
  const Id32 address = fanout_pair_address(our_device, *c.pubkey);
  // On failure the pair stays in awaiting_pair_secret, and the secret is not added to the minted
  // list.
  if (auto put = app.storage->put(storage::entry_key("fanout_pair", address), result.pair_secret.span()); !put) {
    info("PAIR: secret store failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(put.error()))});
    return;
  }
  info("PAIR: secret minted with {} {}",
       {LogValue::of_text(c.sibling ? "sibling" : "friend"), hex4(*c.pubkey)});
  app.awaiting_pair_secret.erase(*c.pubkey);
  app.secure_links.erase(*c.pubkey);  // the Fleet page looks the pair up afresh
  app.minted_pair_secrets.push_back(result.pair_secret);
  if (c.sibling) app.newly_egged_sibling = true;
}

// Three cases: an unknown friendship is added, an era we already hold is left alone, and a
// different era supersedes the held one, which is then retired.
void adopt_result_chains(AppState& app, const types::CeremonyResult& result) {
  types::FriendshipChains* entry = chains_of_friendship(app, result.chains.friendship_id);
  if (entry == nullptr) {
    app.friendships.emplace_back(result.chains.friendship_id, types::FriendshipChains(result.chains));
    return;
  }
  types::FriendshipChains& held = *entry;
  // The same lane root means the same era. Our held lane may have advanced since, so taking the
  // result's chains would set it back. A root missing on either side does not count as equal.
  if (held.lane_root && result.chains.lane_root && *held.lane_root == *result.chains.lane_root) {
    info("ERA: ceremony re-completed era {} we already hold \u2014 nothing superseded, our lane stays",
         {LogValue::of_text(tag_text(types::era_tag(held)))});
    return;
  }
  // Read before adopt_chains changes `held`, or the log would name the new era twice.
  const std::optional<std::uint32_t> old_tag = types::era_tag(held);
  types::adopt_chains(held, result.chains, app.clock());
  info("ERA: ceremony superseded era {} \u2192 {} (index {}) \u2014 old era retired, still readable for {} straggler "
       "frame(s)",
       {LogValue::of_text(tag_text(old_tag)), LogValue::of_text(tag_text(types::era_tag(held))),
        LogValue::of_unsigned(held.era_index), LogValue::of_unsigned(kStragglerFrames)});
}

// Gives nothing when the network side is absent or closed or the peer's device key is unknown; the
// chains are then written with no proof behind them.
std::optional<qorvat::app::GatedSignal> gated_completion(AppState& app, const types::Contact& c,
                                            const types::CeremonyResult& result, const zemk::DeviceSigner& device) {
  if (!app.network_requests || app.network_requests->clutch_complete.is_closed() || !c.pubkey) return std::nullopt;
  network::status::ClutchCompleteRequest request =
      completion_request(c, result.token, result.ceremony_id, result.eggs_proof, device, result.address);
  info("CLUTCH: proof queued behind the durable chains write for {}", {LogValue::of_text(ceremony_label(c))});
  return qorvat::app::GatedSignal{qorvat::app::Gated<network::status::ClutchCompleteRequest>{std::move(request),
                                                                    app.network_requests->clutch_complete}};
}

// Our proof against the one the peer sent before our result was in.
void settle_early_proof(AppState& app, types::Contact& c, const types::CeremonyResult& result) {
  // Of the four outcomes, a match alone completes the clutch. No proof held, a proof from another
  // round and a mismatch all leave the contact awaiting a proof.
  types::CeremonyRound& r = c.round;
  auto awaiting = [&] {
    c.clutch_state = types::ClutchState::AwaitingProof;
    info("CLUTCH: Awaiting proof from {} (we sent ours)", {LogValue::of_text(ceremony_label(c))});
  };
  if (!r.early_proof_held) {
    awaiting();
    return;
  }
  // A held proof without a round cannot be placed, so it is discarded like one from another round.
  if (!r.early_proof_round || *r.early_proof_round != result.ceremony_id) {
    info("CLUTCH: stored early proof from {} is cross-round (theirs {}\u2026 vs ours {}\u2026) \u2014 discarded, "
         "awaiting their current-round proof",
         {LogValue::of_text(ceremony_label(c)),
          r.early_proof_round ? hex4(*r.early_proof_round) : LogValue::of_text("none"),
          hex4(result.ceremony_id)});
    r.early_proof_held = false;
    r.early_proof_round.reset();
    awaiting();
    return;
  }
  // Both sides work out the same proof from the same eggs, so plain equality settles it.
  if (r.early_proof == result.eggs_proof) {
    info("CLUTCH: Early proof verified with {}! \u2713 proof={}...",
         {LogValue::of_text(ceremony_label(c)), hex8(result.eggs_proof)});
    c.clutch_state = types::ClutchState::Complete;
    r.completion_done_at = app.clock().monotonic_now();
    std::array<std::uint8_t, 8> prefix{};
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      // Least significant byte first: a prefix of 0x0102 is stored as 02 01 followed by six zeros.
      prefix[i] = static_cast<std::uint8_t>(result.their_hqc_prefix >> (8 * i));
    }
    c.completed_their_hqc_prefix = prefix;
    r.early_proof_held = false;
    // The new chains are unproven, so the weave starts over. The probe flag is cleared here, ahead
    // of send_chain_probe later in the same pass.
    c.chain_woven = false;
    c.weave_probe.probe_sent = false;
    return;
  }
  info("CLUTCH: \u26a0 PROOF MISMATCH with {} (same round {}\u2026) ours={}... theirs={}... \u2014 NOT re-keying "
       "(clutch pinned); awaiting their correct proof",
       {LogValue::of_text(ceremony_label(c)), hex4(result.ceremony_id),
        hex8(result.eggs_proof), hex8(r.early_proof)});
  // The peer's proof is forgotten so that a correct one can take its place. The adopted chains and
  // our own proof stay.
  r.early_proof_held = false;
  r.early_proof_round.reset();
  c.clutch_state = types::ClutchState::AwaitingProof;
}

}  // namespace

// Gathers what the network side needs to send and sign our proof without going back to the contact
// or the signer.
network::status::ClutchCompleteRequest completion_request(const types::Contact& c, const Id32& token,
                                                          const Id32& ceremony_id, const Id32& proof,
                                                          const zemk::DeviceSigner& device,
                                                          const network::SocketAddr& fallback) {
  network::status::ClutchCompleteRequest request;
  request.tok = token;
  request.provenance = ceremony_id;
  request.eggs_proof = proof;
  request.signer_key = device.ed25519_public_key();
  request.signing_seed = base::Secret<32>(device.ed25519().seed());
  request.relay_keys = sync::contact_device_keys(c);
  // Addresses known for the contact now win over the fallback, which for a fresh result is the
  // address that came with it. The fallback brings no alternate.
  if (auto best = sync::contact_best_addrs(c)) {
    request.addr = best->primary;
    request.alt_addr = best->alternate;
  } else {
    request.addr = fallback;
  }
  if (c.pubkey) request.device_key = *c.pubkey;
  return request;
}

// Sorting the two keys makes the address the same from either side: devices 01… and 03… hash as
// 01… then 03…, whichever is passed first.
Id32 fanout_pair_address(const Id32& device_a, const Id32& device_b) {
  static constexpr std::string_view kTag = "QORVAT_FANOUT_PAIR_ADDR_v";
  const Id32& low = std::min(device_a, device_b);
  const Id32& high = std::max(device_a, device_b);
  const std::uint8_t version = 0;
  // The tag, the version byte and the order of the fields all shape the hash. Changing any of them
  // moves the address, and secrets stored before are no longer found.
  primitives::Blake3 h;
  h.update(base::as_bytes(kTag)).update(base::ByteView(&version, 1)).update(low).update(high);
  return h.finalize();
}

// A read error, an absent entry and one that is not 32 bytes long all give nullopt, so a caller
// cannot tell them apart.
std::optional<base::Secret<32>> fanout_pair_address(const Id32& device_a, const Id32& device_b,
                                                    yelb::DeviceVault& vault) {
  auto stored = vault.get(storage::entry_key("fanout_pair", fanout_pair_address(device_a, device_b)));
  if (!stored || !*stored) return std::nullopt;
  std::optional<base::Secret<32>> secret;
  if ((*stored)->size() == 32) secret.emplace(std::span<const std::uint8_t, 32>((*stored)->data(), 32));
  // Done after the secret has been made from the bytes, and also when the length was wrong, so the
  // plain buffer is not left behind.
  base::wipe(**stored);
  return secret;
}

// Returns true if at least one result was applied to a contact. Stale results, and those whose
// contact is gone, do not count.
bool check_clutch_ceremonies(AppState& app) {
  if (!app.worker_channels || !app.identity.user_identity_seed) return false;
  const zemk::DeviceSigner* device = app.services->device_keys();
  // Past the identity check the device signer must exist; going on without it would leave the
  // proof unsigned, so its absence is fatal.
  base::ensure(device != nullptr, "device_keypair set in init");
  const Id32 our_device = device->ed25519_public_key();
  bool adopted = false;
  // Takes results until the channel is empty, so several that finished together are applied in one
  // call.
  while (auto taken = app.worker_channels->ceremony_completion.rx.try_recv()) {
    types::CeremonyResult& result = *taken;
    info("CLUTCH: Processing ceremony result for contact_id {}...", {hex4(result.contact_id)});
    if (types::Contact* c = result_contact(app, result.contact_id)) {
      // Comes before the secret and the chains are stored, so a stale result changes neither.
      if (stale_result(app, *c, result)) continue;
      store_pair_secret(app, *c, result, our_device);
    }
    // Taken for the chains write, which moves it in on either path below.
    types::FriendshipChains copy = types::FriendshipChains(result.chains);
    adopt_result_chains(app, result);
    // Follows the adoption because that may have added a friendship or changed an era.
    storage::friendship_progress_rows(app.friendships, app.conversations, *app.friendship_progress);

    auto it = std::find_if(app.contacts.begin(), app.contacts.end(),
                           [&](const types::Contact& c) { return c.id == result.contact_id; });
    if (it == app.contacts.end()) {
      info("CLUTCH: Ceremony result contact_id {}... not found in contacts!", {hex4(result.contact_id)});
      // With no contact there is nobody to send a proof to, but the chains are still written, with
      // an empty list of signals.
      persist_chains(app, std::move(copy), {});
      continue;
    }
    types::Contact& c = *it;
    const std::size_t index = static_cast<std::size_t>(it - app.contacts.begin());
    c.round.completion_running = false;
    c.friendship_id = result.chains.friendship_id;
    c.era_prior.reset();
    info("CLUTCH: Eggs computed with {}! (proof: {}...)",
         {LogValue::of_text(ceremony_label(c)), hex8(result.eggs_proof)});
    c.round.eggs_produced = true;
    c.round.our_proof = result.eggs_proof;
    // Our proof is kept on the round, which lets the network tick repeat it up to five times.
    c.round.proof_resends_left = kProofResends;
    std::vector<qorvat::app::GatedSignal> gated;
    // Queued however the early proof turns out: the peer still needs our proof even when theirs
    // already matches.
    if (auto signal = gated_completion(app, c, result, *device)) gated.push_back(std::move(*signal));
    settle_early_proof(app, c, result);
    if (app.storage) {
      // Saved after settle_early_proof, so the record holds the new clutch state. A failed save is
      // logged, and the round and chains are still stored.
      if (auto saved = app::era::save_contact_now(app, c); !saved) {
        info("Failed to save contact after CLUTCH: {}", {LogValue::of_text(yelb::yelb_error_fmt(saved.error()))});
      }
      store_round_now(app, c);
    }
    // The gated proof goes along with the write and is released behind it.
    persist_chains(app, std::move(copy), std::move(gated));
    // Runs last, once the chains are adopted and their write is handed over. It takes the
    // contact's index rather than a reference.
    send_chain_probe(app, index);
    adopted = true;
  }
  return adopted;
}

}  // namespace qorvat::app
