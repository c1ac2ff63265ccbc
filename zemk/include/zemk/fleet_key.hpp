#pragma once
// Fleet key publication and mint. The fleet key changes only by a mint (a new
// random key wrapped for the current members and published at the next
// revision); a grow re-publishes the same key for another member list; and a
// device that needs the key adopts the published one, or mints when the service
// says that nothing is published. The key a device holds, the newest revision it
// has accepted and the exclusions its last mint covered live in its vault.
// Every call blocks for its network round trips and vault calls.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "primitives/ed25519.hpp"
#include "yelb/device_vault.hpp"
#include "zemk/fanout.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/fstate.hpp"

namespace zemk {

// The published fan-out without its epoch bundle.
struct FanoutHeader {
  Key32 fingerprint{};
  Key32 publisher{};
  std::uint64_t revision = 0;
  std::vector<FanoutWrap> wraps;
};

struct MintResult {
  std::uint64_t revision = 0;
  FleetKey key;
};

// --- the device's own record of the key --------------------------------------------------

// Vault entries under a caller-given name ("fleet_key"): the 32-byte key itself,
// "<name>.revision" (the newest fan-out revision this device accepted or wrote,
// u64 big-endian) and "<name>.excluded" (the removed or locked devices the held
// key already leaves out: recorded when this device mints, or adopts a new key
// wrapped for exactly the current members; 32 bytes each).
class FleetKeyStore {
 public:
  FleetKeyStore(yelb::DeviceVault& vault, std::string name) : vault_(vault), name_(std::move(name)) {}

  // The held key: nothing when the entry is absent or not 32 bytes.
  std::expected<std::optional<FleetKey>, yelb::YelbError> key() const;
  std::expected<void, yelb::YelbError> put_key(const FleetKey& key);
  // 0 when nothing is recorded or the entry cannot be read.
  std::uint64_t revision_floor() const;
  // Keeps the larger of the stored and the given revision.
  void raise_revision_floor(std::uint64_t revision);
  // Empty when nothing is recorded.
  std::vector<Key32> minted_exclusions() const;
  std::expected<void, yelb::YelbError> set_minted_exclusions(std::span<const Key32> devices);

 private:
  yelb::DeviceVault& vault_;
  std::string name_;
};

// Devices the chain ever took in (genesis and add ops) that are no longer unlocked
// members: removed, locked on the chain, or in `locked_out`.
std::vector<Key32> fleet_exclusions(const FoldedFleetChain& chain, std::span<const Key32> locked_out = {});

// --- publication ----------------------------------------------------------------------------

// Builds the frame (the own key as publisher, the key's epoch bundle), signs the
// "fanout_put" request with Ed25519 and uploads it. Errors: "fanout_put build: {}",
// "fanout_put sign: {}", the transport's text, "zemk fanout_put {}: {}", "ZEMK
// transport {}".
std::expected<void, std::string> publish_fanout(const ZemkEndpoint& endpoint, const Key32& hp,
                                                const primitives::Ed25519KeyPair& own, std::uint64_t revision,
                                                std::span<const std::uint8_t, 32> fleet_key,
                                                std::span<const FanoutWrap> wraps,
                                                base::Clock& clock = base::system_clock());

// decode_fanout less the epoch bundle.
std::expected<std::optional<FanoutHeader>, std::string> fetch_fanout_header(const ZemkEndpoint& endpoint,
                                                                            const Key32& hp,
                                                                            base::Clock& clock = base::system_clock());

// Re-wraps the published key, unchanged, for exactly `members` at the next revision.
// Errors: the fetch's, "fanout: nothing to grow (no fan-out published)", "fanout: held
// key is not the published key — grow refused (mint owns key changes)", the seal's and
// the publication's.
std::expected<std::uint64_t, std::string> grow_fanout(const ZemkEndpoint& endpoint, const Key32& hp,
                                                      const primitives::Ed25519KeyPair& own,
                                                      std::span<const std::uint8_t, 32> fleet_key,
                                                      std::span<const Key32> members, const Key32& handle_seed,
                                                      base::Clock& clock = base::system_clock());

// A new random key wrapped for `members` and published at the revision after both
// the published one (1 only after the service's own "not_found") and `min_revision`.
// Any other failure to read the published revision is returned: "fanout: published
// revision unreadable ({}) — not minting over it".
std::expected<MintResult, std::string> mint_fleet_key(const ZemkEndpoint& endpoint, const Key32& hp,
                                                      const primitives::Ed25519KeyPair& own,
                                                      std::span<const Key32> members, const Key32& handle_seed,
                                                      std::uint64_t min_revision = 0,
                                                      base::Clock& clock = base::system_clock());

struct EstablishRequest {
  Key32 hp{};
  const primitives::Ed25519KeyPair* own = nullptr;
  Key32 handle_seed{};
  yelb::DeviceVault* vault = nullptr;
  std::string entry_name = "fleet_key";
  FleetStateDocument local_state;
  bool carry = false;
  std::vector<Key32> locked_out;
};

// The fleet key for this device: the published one when it carries a wrap for it
// (from a current, unlocked member and not older than the recorded revision), or a
// new one minted after the service's own "not_found" with the state carried across.
// Nothing when this device gets no key now. Errors of the fan-out fetch, the chain
// fetch and the mint are returned; nothing is minted over them.
std::expected<std::optional<FleetKey>, std::string> establish_fleet_mint(const ZemkEndpoint& endpoint,
                                                                         const EstablishRequest& request,
                                                                         base::Clock& clock = base::system_clock());

}  // namespace zemk
