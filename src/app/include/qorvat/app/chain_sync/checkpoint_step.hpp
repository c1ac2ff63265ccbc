#pragma once
// The pump's side of the checkpoint worker: it takes the worker's one result
// (an epoch to adopt, or a hold that asks the siblings for their state) and
// decides when the next run is due: at once while this device holds no
// epoch, else after 128 new friend rows; never more than one start per 45
// seconds, never two runs at once.

#include <chrono>
#include <cstdint>
#include <optional>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "qorvat/app/chain_sync/checkpoint_worker.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

inline constexpr std::uint64_t kCheckpointCadenceRows = 128;
inline constexpr std::chrono::seconds kCheckpointStartGap{45};
// From this many holds in a row on, the next run may replace the unreadable spine.
inline constexpr std::uint32_t kSupersedeAfterHolds = 3;

struct CheckpointFields {
  // The stored epoch was looked for once in this run.
  bool fleet_epoch_load_tried = false;
  std::optional<base::Receiver<CheckpointResult>> checkpoint_replies;
  bool checkpoint_in_flight = false;
  // The identity (its handle proof) the run in flight is for: its result is
  // taken only while that identity is still signed in.
  std::optional<::zemk::Key32> checkpoint_for;
  bool mint_wanted = false;
  std::uint32_t spineless_holds = 0;
  std::optional<std::uint64_t> cadence_baseline;  // friend rows at the last cadence edge
  std::optional<base::Clock::Monotonic> checkpoint_started;
};

// Once per run, with a vault and a live session and no epoch held: the stored
// epoch (80 bytes, a k and a root that are not zero) loaded; anything else is
// ignored silently and not read again.
void load_fleet_epoch_once(AppState& app);
// Takes the worker's result when it has come; whether anything changed. A
// result that comes after its identity signed out (or another signed in) is
// dropped with one line.
bool take_checkpoint_reply(AppState& app);
// Counts the friend rows and starts a run when one is due and can start.
void checkpoint_cadence(AppState& app, base::Clock::Monotonic now);
// All three, in that order: once per pump pass on the screens that fold.
bool checkpoint_step(AppState& app, base::Clock::Monotonic now);

}  // namespace qorvat::app::sync
