#pragma once
// Operations that extend the identity's fleet chain by one op: the shared
// fetch-build-upload loop that starts again from a fresh chain when the service
// answers "stale" (four attempts in all), the declare of this device's key
// bundle, and locking or unlocking another member device.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.hpp"
#include "zemk/device_keys.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_service.hpp"

namespace zemk {

inline constexpr int kChainExtendAttempts = 4;

// True for an upload failure that means the chain moved since it was fetched.
bool is_stale_answer(const FleetPutError& upload_error);

// The caller's own texts for the two ends the loop decides.
struct ChainExtendTexts {
  std::string_view no_chain;  // the service holds no chain for the handle proof
  std::string_view raced;     // every attempt lost to a concurrent extension
};

// One attempt's decision on the freshly fetched, folded chain: an op to append
// (built on the chain's head), nothing when the chain already says what was
// wanted, or an error that ends the call.
using ChainExtendStep = std::function<std::expected<std::optional<FleetOp>, std::string>(const FoldedFleetChain&)>;

// Fetches and folds the chain under `hp`, asks `step`, uploads the chain with the
// op appended; a "stale" upload starts again from a fresh fetch, at most
// kChainExtendAttempts fetches. Returns whether an op was written. Errors: the
// fetch's text, `texts.no_chain`, `texts.raced`, the step's and the upload's.
std::expected<bool, std::string> extend_fleet_chain(const ZemkEndpoint& endpoint, const Key32& hp,
                                                    const ChainExtendTexts& texts, const ChainExtendStep& step,
                                                    base::Clock& clock = base::system_clock());

// The declare job's record: this device's full key set and the identity's handle proof.
struct DeclareJob {
  ZemkEndpoint endpoint;
  std::shared_ptr<const DeviceKeys> keys;
  Key32 hp{};
};

// Puts this device's key bundle on the chain unless every scheme of it is there
// already, and logs the outcome ("FLEET: key bundle declared (or already on the
// chain)" or "FLEET: key-bundle declare failed (will retry next attest): {}").
// The outcome is returned as well.
std::expected<void, std::string> declare_key_bundle(DeclareJob job, base::Clock& clock = base::system_clock());
// The job run after an attestation: declare_key_bundle on the real clock.
std::move_only_function<void()> declare_key_bundle_job(DeclareJob job);

// Appends a Lock (`lock`) or Unlock op about `target`, signed by `signer`;
// success without writing when the target already is in the requested state.
std::expected<void, std::string> set_fleet_lock(const ZemkEndpoint& endpoint, const DeviceSigner& signer,
                                                const Key32& hp, const Key32& target, bool lock,
                                                base::Clock& clock = base::system_clock());

}  // namespace zemk
