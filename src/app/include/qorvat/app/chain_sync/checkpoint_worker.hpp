#pragma once
// The checkpoint worker: one run on a thread of its own that writes the
// fleet's spine at the discovery service. Minting records checkpoint k + 1 on
// the fleet chain and advances the epoch; establishing adopts the epoch kept
// in custody at the service or, when the fleet has no readable spine, starts
// one from fresh randomness. Siblings race for each number; the chain write
// decides. It touches no application state: one result goes back over its
// channel, then the event loop is woken.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "qorvat/app/chain_sync/ckpt_root.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/epoch_seal.hpp"
#include "zemk/fleet_op.hpp"
#include "zemk/fleet_service.hpp"

namespace qorvat::app::sync {

enum class CheckpointMode : std::uint8_t { mint, establish };

// The new epoch, the one before it, the fan-out revision used (0: none), the
// root when this run minted the next checkpoint, and whether it was minted
// here or adopted from custody.
struct SpineAdvance {
  ::zemk::FleetEpochSeal current;
  std::optional<::zemk::FleetEpochSeal> previous;
  std::uint64_t revision = 0;
  std::optional<CkptHash> root;
  bool minted = false;
};
// The fleet has a spine this device cannot read yet: ask the siblings.
struct SpineHold {};
// Nothing changed (a failure, a lost race, no fleet chain).
struct SpineUnchanged {};
using CheckpointResult = std::variant<SpineAdvance, SpineHold, SpineUnchanged>;

// The code the worker wakes the event loop with after sending its result.
inline constexpr std::uint32_t kCheckpointWakeCode = 4;

struct CheckpointJob {
  CheckpointMode mode = CheckpointMode::establish;
  std::optional<::zemk::FleetEpochSeal> current;  // minting: the epoch held now
  CkptHash root{};
  // When set, the run first computes `root` from this copy of the rows.
  std::shared_ptr<const CkptInputs> root_inputs;
  base::Secret<32> fleet_key;
  ::zemk::ZemkEndpoint endpoint;
  ::zemk::Key32 hp{};
  std::shared_ptr<const ::zemk::DeviceSigner> keys;
  ::zemk::Key32 handle_seed{};  // opens this device's fan-out wrap
  bool supersede = false;       // an unreadable spine may be replaced
  std::optional<base::Sender<CheckpointResult>> result;
  std::function<void(std::uint32_t)> wake;
  base::Clock* clock = &base::system_clock();
};

// Runs the job to its one result, sends it, then wakes.
void run_checkpoint_job(CheckpointJob job);

// The chain write for checkpoint number `k`, exposed for its tests: pushed,
// lost to the checkpoint the chain holds (its number), or an error text
// ("no spine to extend" when the chain has no checkpoint and `k` is not 1).
struct CheckpointPushed {};
struct CheckpointLost {
  std::uint64_t chain_k = 0;
};
using CheckpointPush = std::expected<std::variant<CheckpointPushed, CheckpointLost>, std::string>;
CheckpointPush push_checkpoint(const ::zemk::ZemkEndpoint& endpoint, const ::zemk::DeviceSigner& signer,
                               const ::zemk::Key32& hp, std::uint64_t k, const CkptHash& commit,
                               std::uint64_t revision, base::Clock& clock);

// The custody slot of a fleet key and its sealed epoch record there.
::zemk::Key32 custody_slot(std::span<const std::uint8_t, 32> fleet_key);
std::expected<void, std::string> write_custody(const ::zemk::ZemkEndpoint& endpoint, const ::zemk::DeviceSigner& signer,
                                              const ::zemk::Key32& hp, std::span<const std::uint8_t, 32> fleet_key,
                                              base::ByteView record, base::Clock& clock);

// 32 bytes from eight fresh random eggs and the eggs of this device's key,
// the chain's genesis link and the fleet key, combined as a friendship secret.
base::Secret<32> reservoir_value(const ::zemk::Key32& device, const ::zemk::Key32& genesis_link,
                                 std::span<const std::uint8_t, 32> fleet_key);

}  // namespace qorvat::app::sync
