#pragma once
// The fleet chain at the discovery service: the chain document, download and
// upload, the one verified fetch-and-fold every membership decision goes through,
// membership at bootstrap, and requests signed by this device. Every call blocks
// for its network round trips.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "primitives/ed25519.hpp"
#include "qxd/section.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/fleet_op.hpp"

namespace zemk {

using ZemkEndpoint = service_client::ZemkEndpoint;
using HttpReply = service_client::HttpReply;

// The section "fleet" with one field "op" per op, in chain order.
qxd::QxdSection fleet_chain_section(std::span<const FleetOp> chain);
// Every "op" field of a chain section decoded in order; the first failure is returned.
std::expected<std::vector<FleetOp>, std::string> decode_fleet_chain_section(const qxd::QxdSection& section);
// The same read in place from the section body at `body_at` (its "["): a body that
// does not read is reported ("fleet section: {}") before any op that does not.
std::expected<std::vector<FleetOp>, std::string> decode_fleet_chain_body(base::ByteView doc, std::size_t body_at);

// Why an upload of the chain failed. `stale`: the service holds a chain this one
// does not extend ("fleet: stale"); `device_owned`: the device belongs to another
// identity's fleet ("zemk fleet_put device_owned: {}"); `other`: anything else.
struct FleetPutError {
  enum class Kind : std::uint8_t { stale, device_owned, other };
  Kind kind = Kind::other;
  std::string message;
};

// Uploads the whole chain. Other errors: "fleet to_qxd: {}", the transport's text,
// "zemk fleet_put {}: {}" (reason, detail), "ZEMK transport {}".
std::expected<void, FleetPutError> put_fleet_chain(const ZemkEndpoint& endpoint, std::span<const FleetOp> chain,
                                                   base::Clock& clock = base::system_clock());

// The identity's chain, or nothing when the service answers "not_found". Errors:
// the request's texts, "zemk fleet_get {}: {}", "ZEMK transport {}", "fleet chain
// verification: {}", "fleet section: {}", and the first op decoding message.
std::expected<std::optional<std::vector<FleetOp>>, std::string> zemk_fleet_get(
    const ZemkEndpoint& endpoint, const Key32& hp, base::Clock& clock = base::system_clock());

struct FoldedFleetChain {
  std::vector<FleetOp> ops;
  FleetFold fold;
};

// Why a fetch of the chain failed. `other_root`: the service refused it, saying the
// fleet it holds under the slot is not rooted in this identity (the service's
// words in the refusal's detail); `other`: anything else, our own checks of what
// came included.
struct FleetFetchError {
  enum class Kind : std::uint8_t { other_root, other };
  Kind kind = Kind::other;
  std::string message;
  std::optional<FleetChainError> fold_error;  // set when the stored chain did not fold
};

// zemk_fleet_get with the failure's kind beside its text.
std::expected<std::optional<std::vector<FleetOp>>, FleetFetchError> zemk_fleet_get_kinded(
    const ZemkEndpoint& endpoint, const Key32& hp, base::Clock& clock = base::system_clock());

// The chain stored under `hp`, folded; nothing only after the service's own
// "not_found". A chain that does not fold fails with "stored fleet invalid: {}"; one
// whose first op names another handle proof with "fleet chain is not for this
// handle_proof slot — refusing it". Every membership decision uses this.
std::expected<std::optional<FoldedFleetChain>, FleetFetchError> fetch_folded_fleet_chain(
    const ZemkEndpoint& endpoint, const Key32& hp, base::Clock& clock = base::system_clock());

// The members of the chain stored under `hp`; empty when the service holds none.
// Fails as fetch_folded_fleet_chain does.
std::expected<std::vector<Key32>, FleetFetchError> check_chain_handle_proof(
    const ZemkEndpoint& endpoint, const Key32& hp, base::Clock& clock = base::system_clock());

// Why this device could not be made a member. `not_in_fleet`: the identity's
// chain exists and does not list it; `device_owned`: another identity's fleet
// holds the device; `other`: the service could not be read or refused otherwise.
struct MembershipError {
  enum class Kind : std::uint8_t { not_in_fleet, device_owned, other };
  Kind kind = Kind::other;
  std::string message;
};

// Makes sure this device is a member of the identity's fleet: an existing chain
// must list it; only when the service answers "not_found" is a genesis with this
// device published, and the chain fetched afterwards decides.
std::expected<void, MembershipError> establish_fleet_membership(
    const ZemkEndpoint& endpoint, const primitives::Ed25519KeyPair& device_key, const Key32& hp,
    std::span<const std::uint8_t, 32> identity_seed, base::Clock& clock = base::system_clock(),
    const qxd::DeviceKeys* installed = nullptr);

// Sends `section` (named for the operation) as a document signed by the device
// with Ed25519 and, with the full key set, Falcon-512. Errors: "{} build: {}",
// "{} sign: {}" (with `name`) and the transport's text; the reply is the caller's.
std::expected<HttpReply, std::string> send_device_signed_request(const ZemkEndpoint& endpoint,
                                                                 const DeviceSigner& signer,
                                                                 qxd::QxdSection section, std::string_view name,
                                                                 base::Clock& clock = base::system_clock());

// Why a stamped get failed: its text, and the service's refusal when it refused.
struct HpGetError {
  std::string message;
  std::optional<service_client::ZemkRefusal> refusal;
};

// A stamped request of the section `name` carrying the one field "hp". The service's
// reply when it accepted; nullopt when it refused with "not_found"; other refusals
// are "zemk {name} {reason}: {detail}", a bad status the transport's text.
std::expected<std::optional<HttpReply>, HpGetError> zemk_hp_get(const ZemkEndpoint& endpoint, std::string_view name,
                                                                const Key32& hp, base::Clock& clock);

// The bytes of the first "bl" field when its value is a ge blob; null otherwise.
const base::Bytes* first_blob_field(const std::vector<qxd::QxdField>& fields);

}  // namespace zemk
