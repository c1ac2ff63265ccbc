/*
 * Carries out one checkpoint run: hash the root, settle the fleet key and revision, then mint the
 * next epoch from the held one or establish a spine where none is held. Both paths publish a
 * signed op that commits to the root, and they derive the new secret after the chain has taken
 * that op, so losing a race leaves nothing to undo. The new state is sealed into a custody slot
 * found through the fleet key, where siblings can pick it up. The result goes back over the job's
 * channel, followed by a wake.
 */
#include "qorvat/app/chain_sync/checkpoint_worker.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "primitives/random.hpp"
#include "qorvat/crypto/clutch/completion.hpp"
#include "qorvat/types/clutch_eggs.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"
#include "qxd/orven_time.hpp"
#include "zemk/blob_service.hpp"
#include "zemk/fanout.hpp"
#include "zemk/fleet_extend.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/fleet_sign.hpp"
#include "zemk/scoped.hpp"

namespace qorvat::app::sync {

namespace {

using logging::LogValue;
using ::zemk::Key32;

void ckpt_log(std::string_view format, std::initializer_list<LogValue> values = {}) {
  logging::log_record(logging::Level::info, format, values);
}

// Searches from the end, since other kinds of op may follow the newest checkpoint. The pointer
// leads into ops and dies when that vector grows, so push_checkpoint reads it before appending.
const ::zemk::FleetOp* last_checkpoint_op(const std::vector<::zemk::FleetOp>& ops) {
  for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
    if (it->kind == ::zemk::FleetOpKind::checkpoint) return &*it;
  }
  return nullptr;
}

// The fleet key and revision of the published fan-out when this device opens
// it; otherwise the job's key and revision 0.
struct CkptKeyRevision {
  base::Secret<32> key;
  std::uint64_t revision = 0;
};
// Key and revision are chosen as a pair because both enter the epoch hash: a sibling using another
// pair would derive a different secret.
CkptKeyRevision ckpt_key_and_revision(const CheckpointJob& job) {
  auto fanout = ::zemk::decode_fanout(job.endpoint, job.hp, *job.clock);
  if (fanout && *fanout) {
    auto chain = ::zemk::fetch_folded_fleet_chain(job.endpoint, job.hp, *job.clock);
    if (chain && *chain) {
      ::zemk::FanoutTrust trust;
      // The fan-out is opened against the members folded from the chain, so without a readable
      // chain the job's own key is used.
      trust.members = ::zemk::unlocked_members((*chain)->fold);
      auto opened = ::zemk::open_fanout(**fanout, job.hp, job.keys->ed25519(), job.handle_seed, trust);
      if (opened && *opened) return {std::move(**opened), (*fanout)->revision};
    }
  }
  return {job.fleet_key, 0};
}

// Holding epoch 5, this pushes k=6 and derives the secret of 6 from that of 5, the root, the fleet
// key and the revision.
CheckpointResult ckpt_mint(const CheckpointJob& job, const CkptKeyRevision& kr) {
  if (!job.current) return SpineUnchanged{};
  const std::uint64_t k = job.current->epoch;
  const std::uint64_t next = k + 1;
  auto pushed = push_checkpoint(job.endpoint, *job.keys, job.hp, next, ckpt_commit(job.root), kr.revision, *job.clock);
  if (!pushed) {
    ckpt_log("CKPT: checkpoint push failed (re-arms on the next edge): {}", {LogValue::of_text(pushed.error())});
    // The run cleared mint_wanted when it started, so with a seal held the push waits until that
    // flag is set again.
    return SpineUnchanged{};
  }
  if (const auto* lost = std::get_if<CheckpointLost>(&*pushed)) {
    ckpt_log("CKPT: lost the k={} race to a sibling (chain holds k={}) \u2014 adopting via its root hand-off",
             {LogValue::of_unsigned(next), LogValue::of_unsigned(lost->chain_k)});
    // The winner's secret depends on the winner's root, which this device does not have yet, so it
    // cannot step forward by itself here.
    return SpineUnchanged{};
  }
  // A sibling with the previous secret, the same key and revision, and the handed-off root gets
  // the same value, so the secret itself need not be sent.
  base::Secret<32> value =
      ::zemk::hash_fleet_epoch(job.current->secret.span(), job.root, kr.key.span(), kr.revision, next);
  const auto record = encode_epoch_state(next, value.span(), job.current);
  // The checkpoint is on the chain by now, so a failed write is logged and the advance still
  // returned.
  if (auto wrote = write_custody(job.endpoint, *job.keys, job.hp, kr.key.span(),
                                 base::ByteView(record.data(), record.size()), *job.clock);
      !wrote) {
    ckpt_log("CKPT: custody write failed (spine still advanced): {}", {LogValue::of_text(wrote.error())});
  }
  return SpineAdvance{::zemk::FleetEpochSeal{next, std::move(value)}, job.current, kr.revision, job.root, true};
}

// Tries custody first, then looks at the chain to tell a fleet with no spine from one whose spine
// this device cannot read. Just the second case can hold.
CheckpointResult ckpt_establish(const CheckpointJob& job, const CkptKeyRevision& kr) {
  const std::string slot = ::zemk::encode_storage_key(custody_slot(kr.key.span()));
  if (auto blob = ::zemk::zemk_blob_get(job.endpoint, slot); blob && *blob) {
    // A slot that is empty, unreachable or unreadable falls through to the chain check rather than
    // ending the run.
    if (auto state = open_epoch_custody(kr.key.span(), **blob)) {
      // Adopted state carries no root and is not marked minted, so adopt_spine sends nothing to
      // siblings.
      return SpineAdvance{std::move(state->current), std::move(state->previous), kr.revision, std::nullopt, false};
    }
  }
  auto chain = ::zemk::fetch_folded_fleet_chain(job.endpoint, job.hp, *job.clock);
  if (!chain || !*chain) return SpineUnchanged{};
  const std::vector<::zemk::FleetOp>& ops = (*chain)->ops;
  std::uint64_t old = 0;
  if (const ::zemk::FleetOp* last = last_checkpoint_op(ops)) {
    // Minting over a spine that a sibling may still hold would cut that sibling off, so the run
    // holds until enough holds have built up.
    if (!job.supersede) {
      ckpt_log("CKPT: chain has a spine but custody is unreadable yet \u2014 holding for ckpt_state");
      return SpineHold{};
    }
    ckpt_log("CKPT: superseding the unreadable spine at chain k={} \u2014 re-minting at k={}",
             {LogValue::of_unsigned(last->k), LogValue::of_unsigned(last->k + 1)});
    // Superseding a chain at k=7 gives old=7 and next=8; a chain without a checkpoint keeps old=0
    // and starts at 1.
    old = last->k;
  }
  const Key32 genesis = ops.empty() ? Key32{} : ::zemk::fleet_op_hash(ops.front());
  // The reservoir takes the place of the previous epoch secret, which this device lacks.
  const base::Secret<32> reservoir = reservoir_value(job.keys->ed25519_public_key(), genesis, kr.key.span());
  const std::uint64_t next = old + 1;
  auto pushed = push_checkpoint(job.endpoint, *job.keys, job.hp, next, ckpt_commit(job.root), kr.revision, *job.clock);
  if (!pushed) {
    ckpt_log("CKPT: bootstrap checkpoint push failed: {}", {LogValue::of_text(pushed.error())});
    return SpineUnchanged{};
  }
  if (const auto* lost = std::get_if<CheckpointLost>(&*pushed)) {
    ckpt_log("CKPT: bootstrap race lost (chain holds k={}) \u2014 adopting the winner's custody next sweep",
             {LogValue::of_unsigned(lost->chain_k)});
    return SpineUnchanged{};
  }
  base::Secret<32> value = ::zemk::hash_fleet_epoch(reservoir.span(), job.root, kr.key.span(), kr.revision, next);
  ::zemk::FleetEpochSeal previous{old, reservoir};
  // The record carries the reservoir as the previous secret, under epoch number old.
  const auto record = encode_epoch_state(next, value.span(), previous);
  if (auto wrote = write_custody(job.endpoint, *job.keys, job.hp, kr.key.span(),
                                 base::ByteView(record.data(), record.size()), *job.clock);
      !wrote) {
    ckpt_log("CKPT: bootstrap custody write failed (siblings jump via ckpt_state): {}",
             {LogValue::of_text(wrote.error())});
  }
  ckpt_log("CKPT: fleet epoch spine {} \u2014 reservoir minted, k={} on the chain",
           {LogValue::of_text(old == 0 ? "born" : "SUPERSEDED"), LogValue::of_unsigned(next)});
  // No root is returned although the epoch is minted: the secret rests on the random reservoir, so
  // the root alone would not let a sibling derive it.
  return SpineAdvance{::zemk::FleetEpochSeal{next, std::move(value)}, std::move(previous), kr.revision, std::nullopt,
                      true};
}

}  // namespace

// Appends one checkpoint op to the chain. The outcome is pushed, lost with the checkpoint number
// the chain holds, or an error text when nobody can be said to have won.
CheckpointPush push_checkpoint(const ::zemk::ZemkEndpoint& endpoint, const ::zemk::DeviceSigner& signer,
                               const Key32& hp, std::uint64_t k, const CkptHash& commit, std::uint64_t revision,
                               base::Clock& clock) {
  auto fetched = ::zemk::fetch_folded_fleet_chain(endpoint, hp, clock);
  if (!fetched) return std::unexpected(std::move(fetched.error().message));
  if (!*fetched) return std::unexpected(std::string("no fleet chain to checkpoint"));
  ::zemk::FoldedFleetChain& chain = **fetched;
  const Key32 own = signer.ed25519_public_key();
  // Checked against the freshly fetched fold, so a device removed since the job was built stops
  // before signing.
  if (std::find(chain.fold.members.begin(), chain.fold.members.end(), own) == chain.fold.members.end()) {
    return std::unexpected(std::string("this device is not a current member"));
  }
  const ::zemk::FleetOp* last = last_checkpoint_op(chain.ops);
  const std::uint64_t expected = last ? last->k + 1 : 1;
  // With the chain at k=5 just 6 may follow, and another number reports a loss at 5. On a chain
  // without checkpoints just 1 passes.
  if (k != expected) {
    if (last) return CheckpointLost{last->k};
    // Nothing on the chain to extend: advancing anyway would leave this
    // device on an epoch its siblings can never derive.
    return std::unexpected(std::string("no spine to extend"));
  }
  // The op links to the hash of the op now last, so it fits this exact chain; an op landing in
  // between makes the put stale.
  chain.ops.push_back(::zemk::sign_fleet_op(
      signer, chain.ops.front().hp, ::zemk::fleet_op_hash(chain.ops.back()), ::zemk::FleetOpKind::checkpoint, own,
      qxd::OrvenTime::now(clock), own, Key32{}, std::nullopt, ::zemk::FleetCheckpoint{commit, k, revision},
      std::nullopt, ::zemk::fleet_device_schemes(chain.ops, own)));
  auto put = ::zemk::put_fleet_chain(endpoint, chain.ops, clock);
  if (put) return CheckpointPushed{};
  // Just a stale answer points to a race; other failures go straight back to the caller.
  if (!::zemk::is_stale_answer(put.error())) return std::unexpected(std::move(put.error().message));
  auto again = ::zemk::fetch_folded_fleet_chain(endpoint, hp, clock);
  if (!again) {
    if (again.error().fold_error) {
      return std::unexpected("raced fleet invalid: " + ::zemk::debug_text(*again.error().fold_error));
    }
    return std::unexpected(std::move(again.error().message));
  }
  if (!*again) return std::unexpected(std::string("fleet chain vanished during checkpoint race"));
  const ::zemk::FleetOp* winner = last_checkpoint_op((*again)->ops);
  // The op that got in first need not be a checkpoint. When pushing k=6, finding 6 on the chain is
  // a loss, while finding 5 means nobody took the number and the push simply failed.
  if (!winner || winner->k < k) return std::unexpected(std::string("fleet: stale"));
  return CheckpointLost{winner->k};
}

// The slot id comes from the fleet key, so holders of the key can find it without being told, and
// a new key leads to a new slot.
Key32 custody_slot(std::span<const std::uint8_t, 32> fleet_key) {
  // The text is 26 characters and the version byte makes 27. Changing either would move the slot
  // away from state already stored.
  static constexpr std::string_view kCustodyLabel{"QORVAT_FLEET_EPOCH_STATE_v\x01", 27};
  return ::zemk::scoped_slot_id(fleet_key, base::as_bytes(kCustodyLabel));
}

// Slot and seal use the same fleet key, so whoever can find the record can also open it.
std::expected<void, std::string> write_custody(const ::zemk::ZemkEndpoint& endpoint, const ::zemk::DeviceSigner& signer,
                                              const Key32& hp, std::span<const std::uint8_t, 32> fleet_key,
                                              base::ByteView record, base::Clock& clock) {
  auto sealed = seal_epoch_custody(fleet_key, record);
  if (!sealed) return std::unexpected(std::move(sealed.error()));
  auto put = ::zemk::zemk_blob_put(endpoint, ::zemk::encode_storage_key(custody_slot(fleet_key)), *sealed, signer, hp,
                                   clock);
  if (!put) return std::unexpected("epoch custody put: " + put.error().text);
  return {};
}

// Mixes fresh randomness with the device, the chain's first link and the fleet key. Two calls with
// the same arguments give different values, so the result must be kept or shared, not recomputed.
base::Secret<32> reservoir_value(const Key32& device, const Key32& genesis_link,
                                 std::span<const std::uint8_t, 32> fleet_key) {
  // The label is hashed in with the value, so equal bytes in different roles still give different
  // eggs.
  auto egg = [](std::string_view label, std::span<const std::uint8_t> value) {
    return primitives::Blake3().update(types::kClutchEggTag).update(base::as_bytes(label)).update(value).finalize();
  };
  std::vector<types::Id32> eggs;
  // Eight random eggs, a to h, plus three fixed ones make 11. Reserving them up front keeps the
  // vector from moving and leaving copies behind that the wipe below would miss.
  eggs.reserve(11);
  for (char c = 'a'; c <= 'h'; ++c) {
    const std::string label = std::string("fleet_rng_") + c;
    base::Secret<32> fresh;
    primitives::random_bytes(fresh.span());
    eggs.push_back(egg(label, fresh.span()));
  }
  eggs.push_back(egg("fleet_device", device));
  eggs.push_back(egg("fleet_genesis", genesis_link));
  eggs.push_back(egg("fleet_key", fleet_key));
  base::SecretBytes combined = crypto::clutch::derive_friendship_secret(eggs);
  static constexpr std::array<std::uint8_t, 1> kSeedVersion{1};
  base::Secret<32> out(primitives::Blake3()
                           .update(base::as_bytes(std::string_view("QORVAT_FLEET_EPOCH_SEED_v")))
                           .update(kSeedVersion)
                           .update(combined)
                           .finalize());
  // The eggs are plain arrays in a vector, so they are cleared by hand once the secret has been
  // drawn from them.
  for (types::Id32& e : eggs) base::wipe(e);
  return out;
}

void run_checkpoint_job(CheckpointJob job) {
  // The default lets a job without keys still answer, so the app can clear its in-flight state.
  CheckpointResult result = SpineUnchanged{};
  if (job.root_inputs) {
    job.root = ckpt_root_of_inputs(*job.root_inputs);
    // Lets go of the copied rows before the network calls begin.
    job.root_inputs.reset();
  }
  if (job.keys) {
    const CkptKeyRevision kr = ckpt_key_and_revision(job);
    result = job.mode == CheckpointMode::mint ? ckpt_mint(job, kr) : ckpt_establish(job, kr);
  }
  // Sent before the wake: a step woken first could poll an empty channel and have to wait for a
  // later one.
  if (job.result) (void)job.result->send(std::move(result));
  if (job.wake) job.wake(kCheckpointWakeCode);
}

}  // namespace qorvat::app::sync
