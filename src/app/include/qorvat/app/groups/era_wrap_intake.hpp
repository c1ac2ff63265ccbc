#pragma once
// The era wrap inside a group. Its KEM open runs on the seal worker from
// copies (the bundle secrets the wrap names, its era key fields, our device
// key); the tick takes the opened secret (take_wrap_opened) and installs the
// next era against the group as it is then. While a wrap of a group is being
// opened, the group's frames of an era not known here wait for it and go
// through the drain again once it is taken, and a mint of the group waits.

#include <optional>
#include <utility>
#include <vector>

#include "base/secret.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qorvat/groups/records.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/network/status/status_update.hpp"
#include "qorvat/app/groups/molecule_jobs.hpp"

namespace qorvat::app {

struct AppState;

// What the seal worker opens a wrap with: copies of the bundle secrets the
// wrap names (newest first), its era key fields, our device key, era, salt
// and sealed bytes.
struct WrapToOpen {
  std::vector<types::KemSet> secrets;
  groups::Id32 bundle{};
  types::EraKeyMaterial kem;
  groups::Id32 device{};
  std::uint64_t era = 0;
  groups::Id32 salt{};
  base::SecretBytes sealed;

  // The first secret that opens the wrap (none when none does); the copies are wiped.
  std::optional<base::SecretBytes> open();
};

// The copies for `w` to our `device` from the group record `chains` (none:
// nothing to open with).
WrapToOpen wrap_to_open(const types::FriendshipChains* chains, const conversation::GroupWrap& w,
                        const conversation::EraKeyMaterial& keys, const groups::Id32& device);

// Posts the open of `w` to the seal worker: the tick takes `opened` back with
// the secret that opened it (none when none did) as a molecule job's result.
template <class Opened>
void post_wrap_open(AppState& app, Opened opened, const types::FriendshipChains* chains,
                    const conversation::GroupWrap& w, const conversation::EraKeyMaterial& keys,
                    const groups::Id32& device) {
  post_molecule_job(app, [opened = std::move(opened), job = wrap_to_open(chains, w, keys, device)]() mutable
                    -> MoleculeJobResult {
    opened.secret = job.open();
    return std::move(opened);
  });
}

// Takes one mark of `group` off `opens`, the wraps of a kind on the worker.
void forget_wrap_open(std::vector<groups::Id32>& opens, const groups::Id32& group);

// Whether a wrap of `group` (inside it, or the one answering our Join) is on the seal worker.
bool era_wrap_opening(const AppState& app, const groups::Id32& group);

// After a wrap of `group` was taken: once none is left on the worker, the
// group's waiting frames go back to the drain, in the order they came, and a
// mint of the group sealed meanwhile is taken (take_mint_sealed).
void settle_after_wrap(AppState& app, const groups::Id32& group);

// Keeps `frame` (a frame of `group` whose era is not known here) until the
// wraps of the group on the worker are taken: false, leaving the frame as it
// was, when none is on the worker or kFramesForWraps frames already wait.
bool hold_for_era_wrap(AppState& app, const groups::Id32& group, network::status::ChatMessage& frame);

// Finishes one opened wrap: the next era derived and installed as pending
// (or the rival of the era in force, or a refusal with its line), as when the
// wrap was opened where it landed, re-checked against the chains now. A wrap
// of a group we left (or no longer hold) while it was opened is dropped with
// "MOLECULE: wrap for era {} in {} — we left the group before it was opened;
// dropped". Then settle_after_wrap.
void take_wrap_opened(AppState& app, WrapOpened opened);

}  // namespace qorvat::app
