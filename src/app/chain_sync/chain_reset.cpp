/*
 * Replaces the chains shared with a sibling device by new ones that both sides can derive from the
 * fleet key and a nonce. apply_chain_reset checks the request, records it as pending and starts a
 * thread for the derivation, which works on copies instead of the application state. The thread
 * sends its chains through a channel and wakes the application. take_chain_reset_results then
 * pairs them with the pending record, drops them if the sibling or the fleet key changed in
 * between, and otherwise installs and stores them.
 */
#include "qorvat/app/chain_sync/chain_reset.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/app/jobs/detached_workers.hpp"
#include "qorvat/app/persist/chains_writer.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/messaging/frame_sends.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/messaging/chain_probe.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"

namespace qorvat::app::sync {

namespace {

using logging::LogValue;
using Key = std::array<std::uint8_t, 32>;

// Part of the hashed input, so both devices must use the same bytes; with another tag they would
// derive chains that do not match.
constexpr std::string_view kResetTag = "QORVAT_SIBLING_CHAIN_RESET_v0";

void log_already_applied(const types::Contact& c, const Key& nonce) {
  logging::info("CHAIN-RESET: nonce {} already applied with {} \u2014 ignored", {hex4(nonce), hex4(c.identity_hash)});
}

// A reset is identified by sibling and nonce together, so the same nonce may be pending with two
// siblings. Returns end() when there is none.
std::vector<PendingChainReset>::iterator pending_reset(AppState& app, const Key& sibling, const Key& nonce) {
  return std::ranges::find_if(app.chain_resets_pending,
                              [&](const PendingChainReset& p) { return p.sibling == sibling && p.nonce == nonce; });
}

// The index is looked up again when a result arrives, because the contact list may have changed
// while the thread ran.
std::optional<std::size_t> reset_sibling_index(const AppState& app, const Key& sibling) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (app.contacts[i].sibling && app.contacts[i].identity_key == sibling) return i;
  }
  return std::nullopt;
}

// Why derived chains no longer fit the sibling they were derived for; none
// when they still do.
std::optional<std::string_view> reset_staleness(AppState& app, const PendingChainReset& p,
                                                const std::optional<std::size_t>& index) {
  if (!index) return "the sibling is gone";
  const types::Contact& c = app.contacts[*index];
  // Compares the contact with the state recorded when the derivation began. Take two resets
  // started from the same state: the first one applied leaves its nonce and friendship on the
  // contact, and the second result then no longer matches and is dropped.
  if (c.last_reset_nonce != p.reset_before || c.friendship_id != p.friendship_before) {
    return "the sibling's chains changed meanwhile";
  }
  // The material was hashed from the recorded fleet key. A sibling already on another key would
  // derive something else from the same nonce.
  const std::optional<::zemk::FleetKey> fleet_key = load_fleet_key(app);
  if (!fleet_key || !(*fleet_key == p.fleet_key)) return "the fleet key changed meanwhile";
  return std::nullopt;
}

// The frame to the sibling alone; dropped without a word when it cannot go.
// False only when the nonce could not be sealed.
bool send_reset_frame(AppState& app, const types::Contact& c, const types::Id32& token,
                      std::span<const std::uint8_t, 32> fleet_key, const Key& nonce) {
  auto sealed = primitives::seal_box(fleet_key, nonce);
  if (!sealed) {
    logging::info("CHAIN-RESET: seal failed: {}", {LogValue::of_text(sealed.error())});
    return false;
  }
  // Missing device keys are turned into the same error as a failed build, so one branch below logs
  // both. It returns true, and the caller still probes the chains.
  const std::optional<network::wire::FrameSigner> signer = sibling_frame_signer(app);
  auto frame = signer ? network::wire::build_chain_reset_frame(token, std::move(*sealed), sibling_frame_now(app), *signer)
                      : std::expected<base::Bytes, std::string>(std::unexpected(std::string("no device keys")));
  if (!frame) {
    logging::info("CHAIN-RESET: frame build failed: {}", {LogValue::of_text(frame.error())});
    return true;
  }
  const std::optional<BestAddrs> best = contact_best_addrs(c);
  if (!c.pubkey || !app.network_requests || !best) return true;
  network::status::PtSendRequest r;
  r.frame = std::move(*frame);
  r.addr = best->primary;
  r.alt = best->alternate;
  r.recipient_key = *c.pubkey;
  // Relays are named only while no direct path to the contact has been validated.
  if (!has_validated_path(c)) r.relay_keys = contact_device_keys(c);
  (void)send_frame_now(app, std::move(r));
  return true;
}

void apply_derived_reset(AppState& app, std::size_t contact, const PendingChainReset& p,
                         const types::FriendshipChains& chains) {
  const types::Id32 friendship = chains.friendship_id;
  const types::Id32 token = chains.token;
  // Removes an entry that shares either the id or the token, so that a lookup by one or the other
  // finds the new chains and not an old set.
  std::erase_if(app.friendships, [&](const auto& e) { return e.first == friendship || e.second.token == token; });
  app.friendships.emplace_back(friendship, chains);
  if (app.storage) {
    // If storing fails, the new chains stay in use in memory, but chains_durable is not moved, so
    // it never claims a counter that was not written.
    if (auto stored = qorvat::app::encode_chains_blob(chains, *app.storage); !stored) {
      logging::info("CHAIN-RESET: persist failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(stored.error()))});
    } else {
      app.chains_durable[friendship] = chains.change_counter;
    }
  }

  types::Contact& c = app.contacts[contact];
  c.friendship_id = friendship;
  // The woven mark and the probe state describe the old chains and say nothing about the new ones.
  c.chain_woven = false;
  c.weave_probe = types::WeaveProbe{};
  // Has to come before the save below: the stored contact must carry the nonce, or a replay after
  // a restart would be applied again.
  types::remember_reset_nonce(c, p.nonce);
  if (app.storage) (void)era::save_contact_now(app, c);

  // When the nonce cannot be sealed, the sibling is not told of it and the probe is left out as
  // well. With send false the frame is skipped and the probe goes out at once.
  if (p.send && !send_reset_frame(app, app.contacts[contact], token, p.fleet_key.span(), p.nonce)) return;
  send_chain_probe(app, contact);
}

}  // namespace

base::Secret<kChainResetMaterialBytes> chain_reset_material(std::span<const std::uint8_t, 32> fleet_key,
                                                            std::span<const std::uint8_t, 32> nonce,
                                                            const Key& party_a, const Key& party_b) {
  // Sorting makes the hash independent of who computes it. For ids A < B, one device passes (A, B)
  // and the other (B, A), and both hash A before B.
  const auto [low, high] = std::minmax(party_a, party_b);
  primitives::Blake3 h;
  h.update(base::as_bytes(kResetTag)).update(fleet_key).update(nonce).update(low).update(high);
  base::Secret<kChainResetMaterialBytes> out;
  h.finalize(out.span());
  return out;
}

// Starts a reset and returns before anything about the contact has changed; the new chains arrive
// later through take_chain_reset_results. An index out of range or a contact that is no sibling is
// ignored without a log line.
void apply_chain_reset(AppState& app, std::size_t contact, const Key& nonce, bool send) {
  if (contact >= app.contacts.size() || !app.contacts[contact].sibling) return;
  const std::optional<::zemk::FleetKey> fleet_key = load_fleet_key(app);
  const std::optional<types::Id32> ours = app::our_sibling_party_id(app);
  if (!fleet_key || !ours) {
    logging::info("CHAIN-RESET: missing fleet key or device key \u2014 cannot apply");
    return;
  }
  const types::Contact& c = app.contacts[contact];
  // A nonce opens every time it is replayed; applied again it would derive
  // chains whose keys are already spent and reset the lanes under them.
  // The sibling's stored record remembers the nonces applied from it, so a
  // restart does not reopen one.
  if (types::reset_nonce_applied(c, nonce)) {
    log_already_applied(c, nonce);
    return;
  }
  // A nonce is remembered only once its chains are installed, so a copy arriving while the thread
  // runs passes the check above. This one stops the second derivation.
  if (pending_reset(app, c.identity_key, nonce) != app.chain_resets_pending.end()) {
    logging::info("CHAIN-RESET: nonce {} already being applied with {} \u2014 ignored", {hex4(nonce), hex4(c.identity_hash)});
    return;
  }
  // Shared, so that the closure handed to the thread starter can be copied without copying the
  // secret material. The job is moved out when the closure runs, which may therefore happen once
  // only.
  auto job = std::make_shared<ChainResetJob>();
  job->ours = *ours;
  job->sibling = c.identity_key;
  job->nonce = nonce;
  job->material = chain_reset_material(fleet_key->span(), nonce, *ours, c.identity_key);
  job->created_osc = network::process_time_base().now_ticks();
  job->result = app.chain_reset_results.tx;
  job->wake = app.event_wake;
  job->workers = app.detached_workers;
  logging::info("CHAIN-RESET: rebuilding sibling chains with {} (nonce {})", {hex4(c.identity_hash), hex4(nonce)});

  // Recorded before the thread starts, since a result without a pending record is thrown away. It
  // also keeps the nonce, friendship and fleet key that reset_staleness compares later.
  app.chain_resets_pending.push_back(
      PendingChainReset{c.identity_key, nonce, c.last_reset_nonce, c.friendship_id, *fleet_key, send});
  // The closure holds the entry, which keeps the worker enlisted for as long as the closure
  // exists.
  std::shared_ptr<qorvat::app::DetachedWorkers::Entry> entry =
      app.detached_workers ? app.detached_workers->enlist(std::string(kChainResetThread)) : nullptr;
  if (!app.thread_starter(std::string(kChainResetThread), [job, entry] { run_chain_reset_job(std::move(*job)); })) {
    // Without this the nonce would count as being applied for ever, and a later attempt with it
    // would be ignored.
    app.chain_resets_pending.pop_back();
    logging::info("CHAIN-RESET: could not start the derivation with {} \u2014 not applied", {hex4(c.identity_hash)});
  }
}

// Drains the channel without blocking. True only if at least one set of chains was installed;
// dropped results do not count.
bool take_chain_reset_results(AppState& app) {
  bool applied = false;
  while (auto got = app.chain_reset_results.rx.try_recv()) {
    auto it = pending_reset(app, got->sibling, got->nonce);
    if (it == app.chain_resets_pending.end()) continue;
    const PendingChainReset pending = std::move(*it);
    // The record goes before the checks, so the nonce does not stay pending whichever way they
    // turn out.
    app.chain_resets_pending.erase(it);
    const std::optional<std::size_t> index = reset_sibling_index(app, pending.sibling);
    if (index && types::reset_nonce_applied(app.contacts[*index], pending.nonce)) {
      log_already_applied(app.contacts[*index], pending.nonce);
      continue;
    }
    if (const std::optional<std::string_view> why = reset_staleness(app, pending, index)) {
      logging::info("CHAIN-RESET: chains derived for nonce {} dropped \u2014 {}",
                    {hex4(pending.nonce), LogValue::of_text(std::string(*why))});
      continue;
    }
    // index holds a value here, because reset_staleness gives a reason for an empty one.
    apply_derived_reset(app, *index, pending, got->chains);
    applied = true;
  }
  return applied;
}

// Fills only the hooks that are still empty, so a handler set earlier stays. An inbound reset is
// applied with send true, which returns the same nonce to the sibling; the side that began the
// reset finds it applied or pending and ignores it, which ends the exchange.
void fill_chain_reset_seams(AppState& app) {
  if (!app.inbound.chain_reset) {
    app.inbound.chain_reset = [](AppState& a, std::size_t contact, const types::Id32& nonce) {
      apply_chain_reset(a, contact, nonce, true);
    };
  }
  if (!app.follow_up_seams.apply_chain_reset) {
    app.follow_up_seams.apply_chain_reset = [](AppState& a, std::size_t contact, const types::Id32& nonce,
                                               std::uint8_t flag) { apply_chain_reset(a, contact, nonce, flag != 0); };
  }
}

}  // namespace qorvat::app::sync
