#pragma once
// What the fleet duties of the tick keep: the fleet's epoch seal, how far each
// friendship's chains were pushed to our sibling devices, the once-per-run
// roster re-push, the history backstop's last run, and the seams through which
// they start fleet work.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "primitives/ed25519.hpp"
#include "qxd/signer.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/types/id32_hash.hpp"
#include "qorvat/app/chain_sync/chain_reset_job.hpp"
#include "qorvat/app/chain_sync/chain_sync_open.hpp"
#include "qorvat/app/history/history_state.hpp"
#include "qorvat/app/pigeons/pigeon_state.hpp"
#include "zemk/fleet_key_jobs.hpp"
#include "zemk/epoch_seal.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

using Id32 = std::array<std::uint8_t, 32>;

using IdHash = types::Id32Hash;

// One lane of one friendship.
struct LaneKey {
  Id32 friendship{};
  Id32 participant{};
  friend bool operator==(const LaneKey&, const LaneKey&) = default;
};
struct LaneKeyHash {
  std::size_t operator()(const LaneKey& k) const noexcept;
};

// A friendship's chains cut down to the lanes that moved since the last push.
struct ChainSyncCheckpoint {
  types::FriendshipChains chains;
  Id32 friendship_id{};
  std::size_t lanes = 0;
};

// A sibling device to push to: its key, its best address (and one of the
// other family) and the device keys to reach it by when the address may not
// carry.
struct ChainSyncTarget {
  Id32 pubkey{};
  std::optional<network::SocketAddr> addr;
  std::vector<Id32> device_keys;
  std::optional<network::SocketAddr> alt;
  friend bool operator==(const ChainSyncTarget&, const ChainSyncTarget&) = default;
};

// What the builder job receives: everything it needs, copied, so it shares
// nothing with the UI thread.
struct ChainSyncBatch {
  base::Sender<network::status::PtSendRequest> sender;
  std::vector<ChainSyncCheckpoint> checkpoints;
  base::Secret<32> key;
  std::uint64_t epoch = 0;
  primitives::Ed25519KeyPair device;
  std::vector<ChainSyncTarget> targets;
  // This device's installed key set when the batch was made: its Falcon-512
  // egg joins the Ed25519 one when it holds `device`'s key.
  std::shared_ptr<const qxd::DeviceKeys> installed;
};

// The builder job, on the seal worker: per checkpoint, its chains encoded,
// sealed under the batch's key and signed into one "chain_sync" frame (the
// epoch as `ek`), the same bytes handed to every target as a transfer. A
// checkpoint that fails a step is logged ("CHAIN-SYNC CRITICAL: …") and
// skipped; a send the network thread no longer takes is dropped.
void build_chain_sync_frames(ChainSyncBatch batch);

// The fleet work the duties start. Each is empty until the program has that
// work; an empty one starts nothing.
// The program's push of the fleet state: the one push slot (fleet_push.hpp).
void program_fleet_push(AppState& app);

struct PinnedAvatarFetch;

struct FleetSeams {
  // Seals and sends a batch of checkpoints; runs on the seal worker.
  std::function<void(ChainSyncBatch)> build_chain_sync;
  // Pushes the fleet state (roster rows, fleet key, fleet settings) from a background thread.
  std::function<void(AppState&)> fleet_push = program_fleet_push;
  // Arms a history sweep of every conversation with the siblings, for `reason`.
  std::function<void(AppState&, std::string_view reason)> history_fleet_sweep;
  // Applies a sibling's decoded chain sync to our chains.
  std::function<void(AppState&, ChainSyncResult)> apply_chain_sync;
  // Re-serves undelivered fleet forwards and pushes changed lanes.
  std::function<void(AppState&)> fleet_forwards;
  // Fetches a contact's pinned avatar (the thread's body).
  std::function<void(PinnedAvatarFetch)> pinned_avatar_fetch;
};

// The siblings that answered a chain pull for one conversation token with a miss.
struct ChainPullResponders {
  Id32 token{};
  std::vector<Id32> devices;
};
// An era pull this device sent, with the siblings that answered it with a miss.
struct EraPullInFlight {
  Id32 token{};
  std::uint64_t era_index = 0;
  std::vector<Id32> missed_by;
};

// The pin-rotation signals: the fleet-key sync worker sends one after a
// shrink heal minted a new key; the flows step rotates our avatar pin.
struct PinRotationChannel {
  base::Sender<::zemk::FleetKeyChanged> tx;
  base::Receiver<::zemk::FleetKeyChanged> rx;
  static PinRotationChannel make() {
    auto [t, r] = base::channel<::zemk::FleetKeyChanged>();
    return PinRotationChannel{std::move(t), std::move(r)};
  }
};

struct FleetSyncFields : HistoryFields, PigeonFields {
  // The fleet's current epoch; the chain-sync push needs it.
  std::optional<zemk::FleetEpochSeal> fleet_epoch_seal;
  // The epoch before it: what a sibling one step behind still seals under.
  std::optional<zemk::FleetEpochSeal> fleet_epoch_previous;
  // Per friendship: its change counter at its last push.
  std::unordered_map<Id32, std::uint64_t, IdHash> chain_sync_pushed;
  // Per lane: its position at its last push.
  std::unordered_map<LaneKey, std::uint64_t, LaneKeyHash> chain_sync_lanes;
  // The fleet state was pushed once in this run.
  bool roster_repushed = false;
  // The stored fleet key was looked for in the vault once.
  bool fleet_key_read_from_vault = false;
  // The one fleet push slot: the running push's completion (none when idle),
  // and whether another push was asked for meanwhile (and by a settings change).
  std::optional<base::Receiver<bool>> fleet_push_done;
  bool fleet_push_again = false;
  bool fleet_push_again_settings = false;
  // The one fleet-key sync worker: its completion while it runs, and whether
  // another sync was asked for meanwhile.
  std::optional<base::Receiver<bool>> fleet_key_sync_done;
  bool fleet_key_sync_again = false;
  PinRotationChannel pin_rotations = PinRotationChannel::make();
  // The conversation tokens this device asked its fleet for with a chain
  // pull (kept for the run), and who answered each with a miss.
  std::unordered_set<Id32, IdHash> chain_pull_asked;
  std::vector<ChainPullResponders> chain_pull_responders;
  std::vector<EraPullInFlight> era_pulls_in_flight;
  // The chain resets whose chains the worker derives, and its results.
  std::vector<PendingChainReset> chain_resets_pending;
  ChainResetChannel chain_reset_results = ChainResetChannel::make();
  // The handle proofs of the contacts whose pinned avatar was fetched in this run.
  std::unordered_set<Id32, IdHash> pinned_avatars_fetched;
  // When the history backstop last ran.
  std::optional<base::Clock::Monotonic> last_backstop;
  FleetSeams fleet_seams;
};

}  // namespace qorvat::app::sync
