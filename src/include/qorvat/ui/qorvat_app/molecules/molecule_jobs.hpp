#pragma once
// The group work that runs on the seal worker: fresh bundle key material and
// the sealing of a mint's wraps. Each job sends its result back on the
// application's channel and wakes the loop; the tick takes the results
// (take_molecule_jobs). Also the molecule frames a friendship refused, held
// for the pump to send again.

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "base/channel.hpp"
#include "qorvat/groups/era_wraps.hpp"
#include "qorvat/groups/records.hpp"
#include "qorvat/types/era_keys.hpp"
#include "qorvat/ui/qorvat_app/messaging.hpp"

namespace qorvat::ui {

class QorvatApp;

// Key material for this device's next bundle in `group`, for `era`.
struct BundleMaterial {
  types::Id32 group{};
  std::uint64_t era = 0;
  types::EraEphemeral material;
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
// inside and both kinds of wraps.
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
};

using MoleculeJobResult = std::variant<BundleMaterial, MintSealed>;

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
};

// Posts `work` to the seal worker; its result comes back on the channel.
void post_molecule_job(QorvatApp& app, std::move_only_function<MoleculeJobResult()> work);

// Takes every result that came back (the tick's worker drains); whether any did.
bool take_molecule_jobs(QorvatApp& app);

}  // namespace qorvat::ui
