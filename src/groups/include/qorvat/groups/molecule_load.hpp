#pragma once
// Every group this device holds, read back from the vault: the group list, each
// group's roster, its chains and its conversation with the stored state and rows.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qorvat/conversation/conversation.hpp"
#include "qorvat/groups/records.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::groups {

struct LoadedMolecule {
  MoleculeRoster roster;
  std::optional<types::FriendshipChains> chains;  // none when they did not load
  conversation::Conversation conversation;
};

// A group's conversation: the participants ascending without duplicates, the
// token given, keyed by it, no rows.
conversation::Conversation new_group_conversation(const types::Id32& token, std::vector<types::Id32> participants);

// In list order; a group is skipped (with one "MOLECULE:" line) when the list
// cannot be read, its roster is missing or unreadable, or the roster names
// another group. A roster in the older column layout is rewritten in the
// current one ("MIGRATION: parallel-column roster for {} rewritten as record
// sections"); when that write fails the group is skipped this time. Chains that
// do not load and rows that do not load are logged and the group loads without
// them. The conversation's token is the group id, its participants the members
// standing in the roster, its state read with the group id.
std::vector<LoadedMolecule> load_molecules(const std::shared_ptr<yelb::DeviceVault>& vault,
                                           base::Clock& clock = base::system_clock());

}  // namespace qorvat::groups
