#pragma once
// A sibling's chain sync opened off the UI thread: the sealed chain document
// of one friendship is opened under the epoch's chain_sync key, decoded, and
// checked against the frame's token before the drain applies it.

#include <array>
#include <cstdint>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "base/secret.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::app::sync {

// An opened chain sync, as the `chain_syncs` channel carries it: the frame's
// token, the sibling device that sent it, and its chains (a group's roster
// travels inside them, as `molecule_roster`).
struct ChainSyncResult {
  std::array<std::uint8_t, 32> token{}, device{};
  types::FriendshipChains chains;
};

// What the opening job owns once posted.
struct ChainSyncOpenJob {
  base::Sender<ChainSyncResult> results;
  base::Bytes sealed;     // the frame's `data`
  base::Secret<32> key;   // the epoch's chain_sync key
  std::array<std::uint8_t, 32> token{}, device{};
  base::EventWake wake;   // none: nothing is woken
};

// The loop is woken with this code once a result is posted.
inline constexpr std::uint32_t kChainSyncWake = 4;

// Opens, decodes and checks the token; posts the result and wakes the loop, or
// logs one refusal ("CHAIN-SYNC: …") and posts nothing.
void open_chain_sync(ChainSyncOpenJob job);

}  // namespace qorvat::app::sync
