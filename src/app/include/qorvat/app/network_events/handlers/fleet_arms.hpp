#pragma once
// The pass's arms for what our own devices tell each other about the fleet's
// spine and the chains they replicate, and the deferred kinds that recover a
// friendship's chains through the fleet. Every arm first finds the sender
// among our live siblings (a sibling contact, not locked out, holding the
// device); a frame from any other device is dropped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "qorvat/network/status/status_update.hpp"
#include "qorvat/app/network_events/drain_steps.hpp"

namespace qorvat::app {

struct AppState;

// The first live sibling contact holding `device`.
std::optional<std::size_t> live_sibling_for(const AppState& app, const DrainKey& device);
// The first contact, not a sibling, whose conversation token with our
// identity key is `token`; none without the identity seed.
std::optional<std::size_t> find_contact_by_conversation_id(AppState& app, const DrainKey& token);
// The lower-case hex of the first four bytes.
std::string short_id(std::span<const std::uint8_t> value);
// Signs a checkpoint request for our epoch `k` with this device's key and sends
// it to every live sibling; nothing without the device key or when it does not build.
void request_spine_state(AppState& app, std::uint64_t k);

// The spine: a root hand-off, a request for our state, a state handed to us.
void on_ckpt_root(AppState& app, StatusCall& call, const network::status::CkptRootReceived& update);
void on_ckpt_req(AppState& app, StatusCall& call, const network::status::CkptReqReceived& update);
void on_ckpt_state(AppState& app, StatusCall& call, const network::status::CkptStateReceived& update);

// Replication: resets, unopenable pong tails, chain syncs, pulls and misses.
void on_chain_reset(AppState& app, StatusCall& call, const network::status::ChainResetReceived& update);
void on_pong_seal_missing(AppState& app, StatusCall& call, const network::status::PongSealMissing& update);
void on_chain_sync(AppState& app, StatusCall& call, const network::status::ChainSyncReceived& update);
void on_chain_pull(AppState& app, StatusCall& call, const network::status::ChainPullReceived& update);
void on_chain_pull_miss(AppState& app, StatusCall& call, const network::status::ChainPullMissReceived& update);

// The pre-loop drain of decoded chain syncs: each goes to the apply seam.
void take_chain_syncs(AppState& app, StatusCall& call);

// The deferred kinds over the call's lists: claims of a complete ceremony
// without chains ask the fleet (or re-key without a sibling to ask), pulls a
// sibling sent are answered, and misses re-key once every live sibling has
// answered one.
void ask_fleet_for_chainless(AppState& app, StatusCall& call);
void answer_chain_pulls(AppState& app, StatusCall& call);
void take_chain_pull_misses(AppState& app, StatusCall& call);

// Puts the eight arms in their places of the handler table.
void install_fleet_arms(StatusHandlers& handlers);

}  // namespace qorvat::app
