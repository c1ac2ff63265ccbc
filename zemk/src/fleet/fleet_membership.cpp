/*
 * Decides whether a device belongs to the fleet stored for an identity, and founds that fleet when
 * none exists. fetch_folded_fleet_chain downloads the ops, folds them into a member list and
 * checks that the chain belongs to the requested hp; the other functions build on it.
 * establish_fleet_membership fetches, publishes a genesis op if the service has no chain, then
 * fetches again and judges by what is stored.
 */
#include <algorithm>

#include "base/format.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/fleet_sign.hpp"
#include "qxd/orven_time.hpp"

namespace zemk {
namespace {

constexpr std::string_view kNotInFleet = "this device is not in the fleet — enroll it from an existing device first";
constexpr std::string_view kWrongSlot = "fleet chain is not for this handle_proof slot — refusing it";

bool lists(const FleetFold& fold, const Key32& device) {
  return std::find(fold.members.begin(), fold.members.end(), device) != fold.members.end();
}

using Why = MembershipError::Kind;

std::unexpected<MembershipError> refused(Why kind, std::string message) {
  return std::unexpected(MembershipError{kind, std::move(message)});
}

// Membership's own words for a fetch that failed.
std::unexpected<MembershipError> membership_failure(const FleetFetchError& e) {
  // fold_error is set only when the ops were read but did not fold, and that case gets its own
  // wording here. Other failures pass on the message they came with.
  if (e.fold_error) return refused(Why::other, "stored fleet chain does not fold: " + debug_text(*e.fold_error));
  return refused(Why::other, e.message);
}

}  // namespace

// There are three outcomes: an empty optional when the service has no chain, an error when the
// chain cannot be fetched, folded or matched to hp, and otherwise the ops together with their
// fold.
std::expected<std::optional<FoldedFleetChain>, FleetFetchError> fetch_folded_fleet_chain(const ZemkEndpoint& endpoint,
                                                                                         const Key32& hp,
                                                                                         base::Clock& clock) {
  using Kind = FleetFetchError::Kind;
  auto ops = zemk_fleet_get_kinded(endpoint, hp, clock);
  if (!ops) return std::unexpected(std::move(ops.error()));
  if (!*ops) return std::optional<FoldedFleetChain>();
  // Folding comes before the slot check, so a chain that is both invalid and filed under the wrong
  // hp is reported as invalid. The check below tests for an empty chain first, because front()
  // needs at least one op.
  auto fold = fold_fleet_chain(**ops);
  if (!fold) {
    return std::unexpected(
        FleetFetchError{Kind::other, "stored fleet invalid: " + debug_text(fold.error()), fold.error()});
  }
  // A chain filed under another identity's slot is never taken for this one.
  if ((*ops)->empty() || (*ops)->front().hp != hp) {
    return std::unexpected(FleetFetchError{Kind::other, std::string(kWrongSlot), std::nullopt});
  }
  return std::optional<FoldedFleetChain>(FoldedFleetChain{std::move(**ops), std::move(*fold)});
}

// Returns the folded member list. A missing chain gives an empty list and no error, so a caller
// that must tell "no fleet" from a failure can do so by the result alone.
std::expected<std::vector<Key32>, FleetFetchError> check_chain_handle_proof(const ZemkEndpoint& endpoint,
                                                                            const Key32& hp, base::Clock& clock) {
  auto chain = fetch_folded_fleet_chain(endpoint, hp, clock);
  if (!chain) return std::unexpected(std::move(chain.error()));
  if (!*chain) return std::vector<Key32>{};
  return std::move((*chain)->fold.members);
}

std::expected<void, MembershipError> establish_fleet_membership(const ZemkEndpoint& endpoint,
                                                            const primitives::Ed25519KeyPair& device_key,
                                                            const Key32& hp,
                                                            std::span<const std::uint8_t, 32> identity_seed,
                                                            base::Clock& clock, const qxd::DeviceKeys* installed) {
  // Membership is tested and founded for the public key of the signer chosen here, which need not
  // be device_key when installed keys are passed. Taking the key from anywhere else could enrol
  // one key and sign with another.
  const DeviceSigner signer = effective_device_keys(device_key, installed);
  const Key32 device = signer.ed25519_public_key();

  // Only the service's own "not_found" lets this device found the fleet: a chain
  // that cannot be read or does not fold is reported, never overwritten.
  auto first = fetch_folded_fleet_chain(endpoint, hp, clock);
  if (!first) return membership_failure(first.error());
  if (*first) {
    if (lists((*first)->fold, device)) return {};
    return refused(Why::not_in_fleet, std::string(kNotInFleet));
  }

  // The identity key pair lives only inside this block. Only its public half is needed for the
  // genesis op, which the device signer signs.
  Key32 identity;
  {
    const auto identity_key = primitives::Ed25519KeyPair::from_seed(identity_seed);
    identity = identity_key.public_key();
  }
  const FleetOp genesis = sign_fleet_op(signer, hp, Key32{}, FleetOpKind::genesis, device, qxd::OrvenTime::now(clock),
                                        device, identity, std::nullopt, std::nullopt, std::nullopt, 1);
  // The result is kept, not returned at once, because an upload can be stored although its reply
  // is lost. It can also lose a race: two devices both see no chain, the other one's genesis is
  // stored first, and the second fetch then shows a fleet without this device, which ends as
  // not_in_fleet.
  const auto published = put_fleet_chain(endpoint, std::span<const FleetOp>(&genesis, 1), clock);

  // The chain stored now decides, whatever the upload reported.
  auto second = fetch_folded_fleet_chain(endpoint, hp, clock);
  if (!second) return membership_failure(second.error());
  if (!*second) {
    // Reached when the upload was accepted but the chain is still absent. The upload's own error
    // is used only when there is one and no chain was stored.
    if (published) return refused(Why::other, "failed to establish fleet membership for this device");
    if (published.error().kind == FleetPutError::Kind::device_owned) {
      return refused(Why::device_owned,
                     "this device is still enrolled in another identity's fleet — wipe it (Settings → Security), or "
                     "remove it from that fleet, before claiming a new name");
    }
    return refused(Why::other, "failed to establish fleet membership: " + published.error().message);
  }
  if (lists((*second)->fold, device)) return {};
  return refused(Why::not_in_fleet, std::string(kNotInFleet));
}

}  // namespace zemk
