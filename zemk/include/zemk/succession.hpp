#pragma once
// Identity succession: the service's record that an identity's fleet was
// re-founded (the old chain, the new chain's genesis hash and continuity eggs by
// old members), its fetch, its check against a pinned genesis, and the worker
// thread that posts one verdict.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "qxd/section.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/fleet_sync.hpp"

namespace zemk {

struct ContinuityEgg {
  Key32 device{};
  std::uint8_t scheme = 0;
  base::Bytes signature;
  friend bool operator==(const ContinuityEgg&, const ContinuityEgg&) = default;
};

struct SuccessionRecord {
  Key32 hp{};                 // the predecessor's handle proof
  Key32 successor{};          // "new": the genesis hash of the re-founded chain
  std::vector<FleetOp> ops;   // the predecessor's chain, genesis first
  std::vector<ContinuityEgg> eggs;
};

// The 116 bytes every continuity egg signs.
base::Bytes continuity_message(const Key32& hp, const Key32& genesis, const Key32& successor);

// The record's section ("succession", fields hp, new, op..., cegg...).
qxd::QxdSection succession_record_section(const SuccessionRecord& record);
// Reads the record's fields; errors as "succession: missing hp", "cegg: bad sig".
std::expected<SuccessionRecord, std::string> decode_succession_record(const qxd::QxdSection& section);

// The succession record under `hp`, or nothing when the service has none.
std::expected<std::optional<SuccessionRecord>, std::string> succession_get(const ZemkEndpoint& endpoint,
                                                                           const Key32& hp,
                                                                           base::Clock& clock = base::system_clock());

// The successor's genesis hash when the record proves itself against the pinned
// genesis: its chain folds, starts with the pin, and a member vouches at the floor.
std::expected<Key32, std::string> check_succession_record(const SuccessionRecord& record, const Key32& pinned_genesis);

struct SuccessionVerdict {
  Key32 hp{};
  bool verified = false;
  Key32 successor{};  // meaningful only when verified
};

struct SuccessionCheckState {
  base::Sender<SuccessionVerdict> verdicts;
  Key32 hp{};
  Key32 pinned_genesis{};
  ZemkEndpoint endpoint;
  WakeHook wake;  // may be null
  base::Clock* clock = &base::system_clock();
};

// The worker's body: fetches and checks the record, posts exactly one verdict.
void check_identity_succession(SuccessionCheckState state);

}  // namespace zemk
