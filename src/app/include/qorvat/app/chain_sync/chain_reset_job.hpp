#pragma once
// The chain reset's derivation off the UI thread. The UI thread hands a worker
// the reset material and the two party ids; the worker turns them into the new
// chains (seconds: the friendship secret is grown to megabytes) and sends them
// back; the drain applies them only while the sibling is as it was when the
// derivation started.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "base/secret.hpp"
#include "qorvat/app/jobs/detached_workers.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::app::sync {

inline constexpr std::size_t kChainResetMaterialBytes = 640;  // twenty 32-byte secrets
inline constexpr std::string_view kChainResetThread = "chain-reset";
// The code the worker wakes the event loop with after sending its chains.
inline constexpr std::uint32_t kChainResetWake = 8;

// The worker's one result: the chains for the sibling (its party key) and nonce.
struct ChainResetDerived {
  std::array<std::uint8_t, 32> sibling{};
  std::array<std::uint8_t, 32> nonce{};
  types::FriendshipChains chains;
};

// A derivation under way, as the UI thread keeps it: the sibling, the nonce,
// what the sibling's reset nonce and friendship were at the start, the fleet
// key the material came from (the nonce is sealed under it), and the send flag.
struct PendingChainReset {
  std::array<std::uint8_t, 32> sibling{};
  std::array<std::uint8_t, 32> nonce{};
  std::optional<std::array<std::uint8_t, 32>> reset_before;
  std::optional<std::array<std::uint8_t, 32>> friendship_before;
  base::Secret<32> fleet_key;
  bool send = false;
};

struct ChainResetChannel {
  base::Sender<ChainResetDerived> tx;
  base::Receiver<ChainResetDerived> rx;
  static ChainResetChannel make() {
    auto [t, r] = base::channel<ChainResetDerived>();
    return ChainResetChannel{std::move(t), std::move(r)};
  }
};

// Everything the worker needs, owned by it; the material is wiped with it.
struct ChainResetJob {
  std::array<std::uint8_t, 32> ours{};     // this device's sibling party id
  std::array<std::uint8_t, 32> sibling{};  // the sibling's party key
  std::array<std::uint8_t, 32> nonce{};
  base::Secret<kChainResetMaterialBytes> material;
  std::int64_t created_osc = 0;
  std::optional<base::Sender<ChainResetDerived>> result;
  base::EventWake wake;
  std::shared_ptr<const qorvat::app::DetachedWorkers> workers;  // none: the result is always wanted
};

// Derives the chains, sends them (unless the workers were abandoned), then wakes.
void run_chain_reset_job(ChainResetJob job);

}  // namespace qorvat::app::sync
