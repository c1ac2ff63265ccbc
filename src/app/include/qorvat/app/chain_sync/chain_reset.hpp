#pragma once
// Rebuilding the chains of a sibling friendship without a ceremony: both
// devices derive the same chains from the fleet key, a shared 32-byte nonce
// and the two parties' ids. The device that starts the reset picks the nonce
// and sends it to the sibling, sealed under the fleet key, in a "chain_reset"
// frame; the sibling applies the same nonce. A nonce is applied once per
// sibling: a replayed frame would derive the spent chains again. The chains
// are derived on the worker thread "chain-reset"; the drain applies them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/secret.hpp"
#include "qorvat/app/chain_sync/chain_reset_job.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// The first 640 bytes of BLAKE3's output over "QORVAT_SIBLING_CHAIN_RESET_v0",
// the fleet key, the nonce and the two party ids (lower first).
base::Secret<kChainResetMaterialBytes> chain_reset_material(std::span<const std::uint8_t, 32> fleet_key,
                                                            std::span<const std::uint8_t, 32> nonce,
                                                            const std::array<std::uint8_t, 32>& party_a,
                                                            const std::array<std::uint8_t, 32>& party_b);

// Starts rebuilding the chains with the sibling at `contact` from `nonce`: the
// material is taken here and the chains derived on the worker; the drain then
// applies them (take_chain_reset_results). A nonce equal to the contact's
// stored reset nonce, or one already applied with that sibling in this run, is
// ignored ("CHAIN-RESET: nonce {} already applied with {} — ignored"), as is
// one whose chains are being derived. Nothing without the fleet key or device
// keys (logged), or for an index that is no sibling.
void apply_chain_reset(AppState& app, std::size_t contact, const std::array<std::uint8_t, 32>& nonce, bool send);

// Applies the chains the worker derived: they replace any of the same token
// (and are stored), the sibling takes the new friendship id, its weave marks
// are cleared and the nonce is kept as its reset nonce (saved). With the send
// flag the sealed nonce goes to that sibling in a "chain_reset" frame; then our
// chain probe goes out. A result is dropped when its sibling is gone, its reset
// nonce, friendship or our fleet key changed since the derivation started, or
// its nonce was applied meanwhile. Whether any was applied.
bool take_chain_reset_results(AppState& app);

// Puts apply_chain_reset behind the chat-frame handler's seam (a fresh nonce,
// sent) and the drain's (the nonce a sibling sent, with the drain's flag); a
// seam already set stays.
void fill_chain_reset_seams(AppState& app);

}  // namespace qorvat::app::sync
