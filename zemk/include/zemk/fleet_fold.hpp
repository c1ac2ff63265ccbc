#pragma once
// The fleet chain fold: a chain replayed from its genesis op by op, each op tested
// against the state the ops before it produced. It is the one authority on who
// belongs to a fleet; any broken rule rejects the whole chain. Also the check of a
// join (bind) request and the small queries the rest of the program uses.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/egg_list.hpp"
#include "zemk/fleet_op.hpp"
#include "zemk/key_bundle.hpp"

namespace zemk {

struct FleetFold {
  std::vector<Key32> members;  // join order, genesis device first
  std::vector<std::pair<Key32, KeyBundle>> member_bundles;  // kept after a removal
  std::vector<Key32> locked;   // lock order
  std::uint16_t floor = 1;     // schemes every op must carry from now on
};

// The rule a chain broke; every variant after the first four names the op's index.
enum class FleetChainErrorKind : std::uint8_t {
  Empty,
  NotGenesisFirst,
  GenesisNotSelfSigned,
  BadIdentityBinding,
  StrayIdentityBinding,
  BadConsent,
  ConsentStale,
  StrayConsent,
  StrayCheckpoint,
  CheckpointMalformed,
  CheckpointOutOfSequence,
  StrayBundle,
  BadBundle,
  DeclareNotSelfSigned,
  CapabilityRegression,
  BelowFloor,
  DeclareUnproven,
  InsufficientEggs,
  BundleMismatch,
  RemoveNotSelfSigned,
  RemoveApproverIsLeaver,
  InconsistentHandleProof,
  BrokenChain,
  BadSignature,
  SignerNotMember,
  SignerLocked,
  LockMalformed,
  AddExistingMember,
  RemoveNonMember,
};
inline constexpr std::size_t kFleetChainErrorKinds = 29;

struct FleetChainError {
  FleetChainErrorKind kind = FleetChainErrorKind::Empty;
  std::size_t index = 0;  // meaningful for every kind but the first four
  friend bool operator==(const FleetChainError&, const FleetChainError&) = default;
};

bool fleet_chain_error_has_index(FleetChainErrorKind kind);
// "Empty" or, with an index, "BrokenChain { index: 3 }".
std::string debug_text(const FleetChainError& error);
std::string_view fleet_chain_error_name(FleetChainErrorKind kind);

// The absolute difference allowed between an op's time and its consent time:
// 3,600 seconds of ticks.
inline constexpr std::int64_t kConsentWindowTicks = 5'113'468'173'600;

// The 89-byte message of a join request and of an add's consent, and the 91-byte
// message of a remove's consent.
base::Bytes bind_request_message(const Key32& hp, const Key32& device, std::int64_t time);
base::Bytes depart_request_message(const Key32& hp, const Key32& device, std::int64_t time);

// The scheme bits of a key set and of a list of eggs (schemes of 16 and more give none).
std::uint16_t key_set_mask(const KeyBundle& keys);
std::uint16_t egg_mask(std::span<const qxd::Egg> eggs);

// True when `egg` verifies over `message` under the key set's first key of its scheme.
bool verify_egg(const KeyBundle& keys, const qxd::Egg& egg, base::ByteView message);

std::expected<FleetFold, FleetChainError> fold_fleet_chain(std::span<const FleetOp> chain);
std::expected<std::vector<Key32>, FleetChainError> fleet_chain_members(std::span<const FleetOp> chain);
std::expected<std::vector<Key32>, FleetChainError> fleet_chain_locked_devices(std::span<const FleetOp> chain);
// The scheme mask the device declared on the chain (its first bundle entry, even
// after a removal); 1 when the chain does not fold or names no bundle for it.
std::uint16_t fleet_device_schemes(std::span<const FleetOp> chain, const Key32& device);

// One pending join request of a device.
struct BindRequest {
  qxd::EggList ds;                // the device's signatures over the request message
  base::Bytes is;                 // the identity key's Ed25519 signature of it
  std::optional<KeyBundle> kb;    // the device's keys, when it holds a full set
  Key32 dk{};                     // the device's Ed25519 key
  std::int64_t t = 0;             // request time
  Key32 nh{};                     // NFC pairing tag, zero when none
};

// True when the device's eggs cover and verify under its key set and the identity
// key signed the same message.
bool verify_fleet_request(const BindRequest& request, const Key32& hp, const Key32& identity_key);

}  // namespace zemk
