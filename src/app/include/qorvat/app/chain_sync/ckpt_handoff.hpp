#pragma once
// The root hand-off after this device minted an epoch: the epoch's root,
// sealed under a key only holders of the previous epoch derive, in one signed
// "ckpt_root" document sent to every live sibling.

#include <cstdint>
#include <expected>
#include <string>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qorvat/app/chain_sync/checkpoint_worker.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// The hand-off document for epoch `k`: `fe` carried from the worker's result
// and the sealed root, in this device's sibling frame envelope (the Ed25519
// egg, and the Falcon-512 egg when the device holds its whole key set). None
// without device keys.
std::optional<std::expected<base::Bytes, std::string>> build_ckpt_root(const AppState& app, std::uint64_t k,
                                                                       std::uint64_t fe, base::Bytes sealed);

// The 72-byte seal of the root under the previous epoch's "ckpt_root" key
// (a fresh nonce, the ciphertext, the tag); none when sealing fails.
std::optional<base::Bytes> seal_handoff_root(const ::zemk::FleetEpochSeal& previous, const CkptHash& root);

// After an epoch this device minted from one it held: the hand-off to the
// siblings. Nothing for an adopted epoch, one without a previous epoch or
// root, or without this device's keys; a seal or build failure sends nothing.
void hand_off_minted_root(AppState& app, const SpineAdvance& advance);

}  // namespace qorvat::app::sync
