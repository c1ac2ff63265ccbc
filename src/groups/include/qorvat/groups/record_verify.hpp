#pragma once
// Taking a batch of a group's records into its held roster. Each record must
// be on time (at most 300 seconds ahead), carry a good signature, and be
// signed by a device already trusted for the party it acts for; a record
// never vouches for its own key.
//
// Trusted devices of party P: the devices the application knows for P (this
// device and our siblings not locked out when P is us; a friend's current
// devices); the signer of P's held member record and the devices of P's held
// bundles; P's fleet as last folded when it holds one of those. A record whose
// signer is known to be another party's device is refused. One whose signer is
// unknown is taken by introduction (a member or bundle record of a party
// vouched for in the same batch by a voucher standing at the vouch; in our own
// join's snapshot, a record of the sponsor, a party's own member record, and
// a record signed by the device that party's member record in the snapshot
// names), and otherwise waits: it decides nothing, its party's fleet is asked
// for, and it is tried again with the next batch or fold. So a sponsor cannot
// plant a device or a leave for another member under a key of its choosing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "qorvat/groups/records.hpp"

namespace qorvat::groups {

// 300 seconds of ticks.
inline constexpr std::int64_t kAllowedFutureTicks = 426'122'347'800;

// What the application knows about devices. Each may be empty.
struct DeviceTrust {
  // The devices trusted for a party from outside the group.
  std::function<std::vector<Id32>(const Id32& party)> devices;
  // The party a device is known to belong to.
  std::function<std::optional<Id32>(const Id32& device)> owner;
  // A party's fleet devices as last folded; empty when none was fetched.
  std::function<std::vector<Id32>(const Id32& party)> folded;
  // Asks for the fleet of the identity holding this handle proof.
  std::function<void(const Id32& proof)> refresh;
};

// Whether `device` is trusted for `party` in a group holding `records`.
bool device_trusted(const RosterRecords& records, const DeviceTrust& trust, const Id32& party, const Id32& device);

enum class BatchSource : std::uint8_t {
  peer,           // a records row, a join, an offer for a held group, a sibling's roster
  join_snapshot,  // the sponsor's snapshot installed at our own join
};

// Verifies `incoming` and merges what holds into `rosters[index]` (which must
// exist), after trying its waiting records again. `now` is read for each
// record. True when the held records changed.
// `sponsor`: the party whose snapshot a join_snapshot batch is.
bool verify_molecule_records(std::vector<MoleculeRoster>& rosters, std::size_t index, RosterRecords incoming,
                             const DeviceTrust& trust, const std::function<std::int64_t()>& now,
                             BatchSource source = BatchSource::peer, const std::optional<Id32>& sponsor = std::nullopt);

// Tries the waiting records of `rosters[index]` again (after a fold). True when
// the held records changed.
bool recheck_waiting_records(std::vector<MoleculeRoster>& rosters, std::size_t index, const DeviceTrust& trust,
                             const std::function<std::int64_t()>& now);

}  // namespace qorvat::groups
