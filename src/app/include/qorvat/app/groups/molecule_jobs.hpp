#pragma once
// The group work that runs on the seal worker: fresh bundle key material (for
// a held group's next bundle, a group being founded or our Join), the
// sealing of a mint's wraps and the opening of an era wrap. Each job sends its result back on the
// application's channel and wakes the loop; the tick takes the results
// (take_molecule_jobs). Also the molecule frames a friendship refused, held
// for the pump to send again, and the mints that wait for a group's era to
// settle here.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/channel.hpp"
#include "base/secret.hpp"
#include "qorvat/groups/era_wraps.hpp"
#include "qorvat/groups/records.hpp"
#include "qorvat/network/status/status_update.hpp"
#include "qorvat/types/era_keys.hpp"
#include "qorvat/app/messaging/messaging.hpp"

namespace qorvat::app {

struct AppState;

// What a bundle's key material is made for.
enum class BundleUse : std::uint8_t {
  publish,  // this device's next bundle in a held group
  found,    // the founder's bundle of a group being founded
  join,     // our bundle in the Join of an offered group
};

// Key material for this device's bundle in `group`, for `era`.
struct BundleMaterial {
  types::Id32 group{};
  std::uint64_t era = 0;
  types::EraEphemeral material;
  BundleUse use = BundleUse::publish;
};

// A founding waiting for its bundle's key material: what was read and drawn
// when the name was submitted.
struct FoundingDraft {
  types::Id32 group{};
  std::string title;
  bool from_genesis = false;
  std::string name;  // our member name
  types::Id32 party{};
  types::Key32 lane_root;
  types::Key32 history_key;
  std::int64_t osc = 0;  // the founding time
};

// A bind waiting for its bundle's key material, with the offer's accepted
// flag and the group's phase from before (none: no local record), put back
// when the Join is not made.
struct JoinDraft {
  types::Id32 group{};
  bool was_accepted = false;
  std::optional<std::uint8_t> phase;
};

// A mint (or the re-serving of the current era to a joiner) that waits until
// the group's era has settled here: a mint of the group is on the worker, or
// a pending era that must not be replaced still has wraps in the queue.
struct HeldMint {
  types::Id32 group{};
  std::optional<types::Id32> joiner;  // the joiner's contact id
  std::vector<groups::BundleRecord> bundles;
  std::optional<base::Bytes> records;
  bool serve_current = false;  // a from-genesis answer: the current era whole
};

// The pending era this device minted for a group; `whole` when it went whole
// to a joiner, who holds it as its current era (so no mint may replace it).
// The joiner's answer is kept with it: should the era give way to another of
// its number, the era kept goes to the joiner whole again.
struct OwnPendingEra {
  types::Id32 group{};
  types::Key32 root;
  bool whole = false;
  std::optional<HeldMint> joiner;
};

// The era in force that this device served whole to a joiner (a from-genesis
// answer), with the answer: should it give way to another of its number, the
// era kept goes to the joiner whole again. Kept while the era is in force.
struct ServedEra {
  types::Id32 group{};
  types::Key32 root;
  HeldMint answer;
};

// The join wrap this device joined a group by, from its sponsor's contact, by
// the wrap's row time; known for this run only.
struct JoinWrapTaken {
  types::Id32 group{};
  types::Id32 sponsor{};  // the sponsor's contact id
  std::int64_t row_time = 0;
};

// The device that minted an era of a group this device holds (pending or
// current), by the era's number and tag; known for this run only.
struct EraMinter {
  types::Id32 group{};
  std::uint64_t index = 0;
  std::uint32_t tag = 0;
  types::Id32 device{};
};

// One wrap of a mint to a member device inside the group; none when it did not seal.
struct InsideWrap {
  types::Id32 device{};
  types::Id32 digest{};
  std::optional<groups::MoleculeWrap> wrap;
};

// One wrap of the whole next era to a joiner's bundle, under its own salt.
struct JoinerWrap {
  groups::BundleRecord bundle;
  types::Id32 salt{};
  std::optional<groups::MoleculeWrap> wrap;
};

// A mint whose wraps are sealed: the next era's keys, the salt of the wraps
// inside and both kinds of wraps. A from-genesis answer comes back the same
// way (`serve_current`): the era in force, its wraps to the joiner alone.
struct MintSealed {
  types::Id32 group{};
  std::uint64_t current = 0;  // the era the mint moved on from
  std::uint64_t next = 0;
  types::Key32 lane_root;
  types::Key32 history_key;
  types::Id32 salt{};
  types::Id32 lineage{};
  types::Id32 sender{};  // our party id
  std::vector<InsideWrap> inside;
  std::optional<types::Id32> joiner;  // the joiner's contact id
  std::vector<JoinerWrap> to_joiner;
  std::optional<base::Bytes> joiner_records;  // what the joiner's wraps carry
  bool serve_current = false;
};

// An era wrap inside a group, opened on the seal worker: its era and salt,
// the device that signed its row, whether we were in the group when it was
// posted, and the secret (none when no bundle secret of ours opened it).
struct WrapOpened {
  types::Id32 group{};
  std::uint64_t era = 0;
  types::Id32 nonce{};
  std::optional<types::Id32> signer;
  bool in_group = false;
  std::optional<base::SecretBytes> secret;
};

// A join wrap (the answer to our Join, over the friendship), opened on the
// seal worker: what the tick needs to finish the join, or to take the era our
// sponsor serves again, as where the wrap came in.
struct JoinWrapOpened {
  types::Id32 group{};
  types::Id32 sponsor{};  // the sponsor's contact id
  std::uint64_t era = 0;
  types::Id32 lineage{};
  std::optional<base::Bytes> records;  // what the answer carries
  std::int64_t row_time = 0;
  std::optional<base::SecretBytes> secret;
};

// A frame of a group whose era is not known here, waiting while a wrap of
// the group is being opened.
struct FrameForWrap {
  types::Id32 group{};
  network::status::ChatMessage frame;
};

// At most this many frames wait for wraps; past that a frame of an unknown
// era is dropped as it is without a wrap on the worker.
inline constexpr std::size_t kFramesForWraps = 256;

using MoleculeJobResult = std::variant<BundleMaterial, MintSealed, WrapOpened, JoinWrapOpened>;

struct MoleculeJobChannel {
  base::Sender<MoleculeJobResult> tx;
  base::Receiver<MoleculeJobResult> rx;
  static MoleculeJobChannel make() {
    auto [t, r] = base::channel<MoleculeJobResult>();
    return MoleculeJobChannel{std::move(t), std::move(r)};
  }
};

// A molecule frame for one friend that its send refused.
struct HeldFriendFrame {
  types::Id32 contact_id{};
  ChatMessage message;
};

// At most this many refused frames are held per contact; the oldest goes first.
inline constexpr std::size_t kHeldFramesPerContact = 16;

struct MoleculeJobFields {
  MoleculeJobChannel molecule_jobs = MoleculeJobChannel::make();
  // Groups whose bundle material is being made: one job at a time each.
  std::vector<types::Id32> bundle_jobs;
  std::vector<HeldFriendFrame> held_molecule_frames;
  std::vector<FoundingDraft> foundings;
  std::vector<JoinDraft> joinings;
  // Groups with a mint (or an answer) on the worker: one at a time each.
  std::vector<types::Id32> mint_jobs;
  std::vector<HeldMint> held_mints;
  std::vector<OwnPendingEra> own_pending_eras;
  std::vector<ServedEra> eras_served_whole;
  std::vector<EraMinter> era_minters;
  std::vector<JoinWrapTaken> join_wraps_taken;
  // One entry per era wrap (and per join wrap) on the worker, by group.
  std::vector<types::Id32> wrap_opens;
  std::vector<types::Id32> join_wrap_opens;
  std::vector<FrameForWrap> frames_for_wraps;
  // Sealed mints of groups whose wraps, come in meanwhile, are still being opened.
  std::vector<MintSealed> mints_behind_wraps;
};

// Posts `work` to the seal worker; its result comes back on the channel.
void post_molecule_job(AppState& app, std::move_only_function<MoleculeJobResult()> work);

// Takes every result that came back (the tick's worker drains), then starts
// the held mints whose group has settled; whether any result came.
bool take_molecule_jobs(AppState& app);

}  // namespace qorvat::app
