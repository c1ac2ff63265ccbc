/*
 * Appends operations to a fleet's chain when other devices may be doing the same.
 * extend_fleet_chain fetches the chain, lets a step callback decide on the next op, uploads, and
 * starts over if the chain moved in between. Declaring a key bundle and locking or unlocking a
 * device are two such steps, which check membership and existing state on every fetched chain.
 */
#include "zemk/fleet_extend.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qxd/orven_time.hpp"
#include "zemk/fleet_sign.hpp"
#include "fleet_values.hpp"

namespace zemk {
namespace {

using detail::contains;

}  // namespace

// Only this kind of upload error is worth a retry on a fresh chain; extend_fleet_chain returns the
// others at once.
bool is_stale_answer(const FleetPutError& upload_error) { return upload_error.kind == FleetPutError::Kind::stale; }

// Returns true when an op was uploaded and false when the step found nothing to do. The step runs
// anew on each attempt, so it must work from the chain it is given and not keep results from an
// earlier call.
std::expected<bool, std::string> extend_fleet_chain(const ZemkEndpoint& endpoint, const Key32& hp,
                                                    const ChainExtendTexts& texts, const ChainExtendStep& step,
                                                    base::Clock& clock) {
  for (int attempt = 1;; ++attempt) {
    auto fetched = fetch_folded_fleet_chain(endpoint, hp, clock);
    if (!fetched) return std::unexpected(std::move(fetched.error().message));
    if (!*fetched) return std::unexpected(std::string(texts.no_chain));
    FoldedFleetChain& chain = **fetched;

    auto op = step(chain);
    if (!op) return std::unexpected(std::move(op.error()));
    if (!*op) return false;

    // The op was built on this fetch's head; a lost race rebuilds it on the next one.
    chain.ops.push_back(std::move(**op));
    // The upload carries the whole list of ops, not just the new one.
    auto put = put_fleet_chain(endpoint, chain.ops, clock);
    if (put) return true;
    if (!is_stale_answer(put.error())) return std::unexpected(std::move(put.error().message));
    // Tested after the upload, so the limit is the number of uploads tried: with a limit of 3, two
    // stale answers lead to another round and the third returns the raced text.
    if (attempt >= kChainExtendAttempts) return std::unexpected(std::string(texts.raced));
  }
}

// Puts the device's key bundle on the chain unless its schemes are already there. The outcome is
// both logged and returned, and a job without keys fails before any request is made.
std::expected<void, std::string> declare_key_bundle(DeclareJob job, base::Clock& clock) {
  std::expected<void, std::string> outcome;
  if (!job.keys) {
    outcome = std::unexpected(std::string("this device holds no full key set to declare"));
  } else {
    const DeviceSigner signer = DeviceSigner::full(job.keys);
    const KeyBundle bundle = device_key_bundle(*job.keys);
    const std::uint16_t wanted = static_cast<std::uint16_t>(bundle.schemes());
    const Key32 own = signer.ed25519_public_key();
    auto step = [&](const FoldedFleetChain& chain) -> std::expected<std::optional<FleetOp>, std::string> {
      if (!contains(chain.fold.members, own)) {
        return std::unexpected(std::string("this device is not a current member, so it cannot declare"));
      }
      // Asks whether a wanted scheme is still missing: wanted 011 against declared 001 leaves 010,
      // so an op is signed; against 111 nothing is left and the chain stays as it is.
      if ((wanted & ~fleet_device_schemes(chain.ops, own)) == 0) return std::optional<FleetOp>();
      // The op takes hp from the first op and the hash of the last, so the chain must not be
      // empty, and the op fits only behind that very head.
      return std::optional<FleetOp>(sign_fleet_op(signer, chain.ops.front().hp, fleet_op_hash(chain.ops.back()),
                                                  FleetOpKind::declare, own, qxd::OrvenTime::now(clock), own, Key32{},
                                                  std::nullopt, std::nullopt, bundle, wanted));
    };
    auto r = extend_fleet_chain(job.endpoint, job.hp,
                                {"no fleet chain to declare into", "fleet: declare kept racing a concurrent chain extension"},
                                step, clock);
    if (!r) outcome = std::unexpected(std::move(r.error()));
  }
  if (outcome) {
    logging::log_record(logging::Level::info, "FLEET: key bundle declared (or already on the chain)");
  } else {
    logging::log_record(logging::Level::info, "FLEET: key-bundle declare failed (will retry next attest): {}",
                        {logging::LogValue::of_text(outcome.error())});
  }
  return outcome;
}

// The callable gives its job away on the first call, so it is meant to run once. Dropping the
// result loses nothing, as declare_key_bundle has logged it.
std::move_only_function<void()> declare_key_bundle_job(DeclareJob job) {
  return [job = std::move(job)]() mutable { (void)declare_key_bundle(std::move(job)); };
}

// Locks or unlocks the target in the signer's name. A target already in the wished state counts as
// success without a new op.
std::expected<void, std::string> set_fleet_lock(const ZemkEndpoint& endpoint, const DeviceSigner& signer,
                                                const Key32& hp, const Key32& target, bool lock, base::Clock& clock) {
  const Key32 own = signer.ed25519_public_key();
  auto step = [&](const FoldedFleetChain& chain) -> std::expected<std::optional<FleetOp>, std::string> {
    if (!contains(chain.fold.members, own)) {
      return std::unexpected(std::string("this device is not a current member, so it cannot lock or unlock"));
    }
    // Comes before the look at the target, so a locked device can't unlock itself either.
    if (contains(chain.fold.locked, own)) {
      return std::unexpected(std::string("this device is locked out and holds no authority over the chain"));
    }
    // Equal means nothing to do: a locked target with lock true, or an unlocked one with lock
    // false.
    if (contains(chain.fold.locked, target) == lock) return std::optional<FleetOp>();
    const auto kind = lock ? FleetOpKind::lock : FleetOpKind::unlock;
    // Passes on the schemes the chain already records for this device, where a declare passes the
    // newly wanted ones.
    return std::optional<FleetOp>(sign_fleet_op(signer, chain.ops.front().hp, fleet_op_hash(chain.ops.back()), kind,
                                                target, qxd::OrvenTime::now(clock), own, Key32{}, std::nullopt,
                                                std::nullopt, std::nullopt, fleet_device_schemes(chain.ops, own)));
  };
  auto r = extend_fleet_chain(endpoint, hp,
                              {"no fleet chain to lock into", "fleet: lock kept racing a concurrent chain extension"},
                              step, clock);
  // Whether an op was added or none was needed is not passed on; both are success.
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
}

}  // namespace zemk
