#pragma once
// What a resume loads besides the contacts: each contact's conversation with
// its stored state and rows, and the stored groups and bond offers merged into
// the application's tables.

#include <memory>

#include "qorvat/types/friendship_chains.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::app {

struct AppState;

// Every contact's conversation is made when missing; one not yet hydrated gets
// its state (the older form from the contact's record) and its rows, so a
// conversation two contacts share loads once and rows already held are never
// replaced. A rows failure logs "UI: resume failed to load messages for {}: {}"
// (the contact's handle hash) and the loop goes on.
void load_contact_conversations(AppState& app, const std::shared_ptr<yelb::DeviceVault>& vault);

// Each stored group: its chains join the friendships unless its id is there,
// its conversation the conversations unless its token is there, the group the
// group table unless its id is there, and a local state (the default when it
// cannot be read) when the group has none. Then the bond offers of groups not
// yet in the offer table.
void merge_stored_groups(AppState& app, const std::shared_ptr<yelb::DeviceVault>& vault);

}  // namespace qorvat::app
