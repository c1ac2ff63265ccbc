#pragma once
// Small operations on a group's records and chains that the mint, the saving
// of group state and the group actions share: a new group record, the verified
// founding title, the bundles of standing members, a device's newest bundle,
// this device's signed bundle for an era, removing a group's entries, the
// rows of ours a group conversation has not sent yet, and the records a sent
// row of ours carries.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/conversation/message_row.hpp"
#include "qorvat/groups/records.hpp"
#include "qorvat/types/era_keys.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::groups {

// A new group record: the group token, the members ascending, founded at
// `genesis_osc` (the time base's now), the era's keys held, no pending era, the
// group and braid flags set, everything else empty.
types::FriendshipChains new_molecule(const Id32& group, std::vector<Id32> members, const types::Key32& lane_root,
                                     const types::Key32& history_key, std::uint64_t era, const Id32& lineage,
                                     std::int64_t genesis_osc);

// The title, when the set's genesis is of `group` and its signature checks:
// the newest rename's text, else the founding title.
std::optional<std::string> verified_genesis_title(const RosterRecords& records, const Id32& group);

// The bundles whose party stands, in (b_party, b_device) byte order.
std::vector<const BundleRecord*> standing_member_bundles(const RosterRecords& records);

// The bundle of `device` with the greatest b_osc (a later one of an equal time
// wins, in the set's order), or none.
std::optional<BundleRecord> newest_bundle_for_device(const RosterRecords& records, const Id32& device);

// This device's bundle for `era`: copies of the material's public keys and set,
// signed with the device key, dated `osc` (the time base's now).
BundleRecord make_bundle_record(const Id32& party, std::uint64_t era, const types::EraEphemeral& material,
                                const primitives::Ed25519KeyPair& device, std::int64_t osc);

// Remove every entry of `group`, the others kept in order.
void remove_molecule(types::FriendshipList& table, const Id32& group);
void remove_held_roster(std::vector<MoleculeRoster>& rosters, const Id32& group);

// Whether a row of ours has not gone out: outgoing, not delivered, no control,
// and text, a reference or an attachment or file to send.
bool is_unsent_row(const conversation::MessageRow& row);

// The roster document a package we sent carries when it is a Records frame
// with its payload (to send it again); none for any other package or one that
// does not read.
std::optional<base::Bytes> sent_records_payload(base::ByteView package);

}  // namespace qorvat::groups
