#pragma once
// The member device token table the receive path admits group frames by: for
// each group this device still takes part in or left but still holds the
// chains of, its token and the devices of its standing members.

#include <vector>

#include "qorvat/network/status/shared_lists.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// One entry per held roster whose group we have not left, or left with its
// chains still held (our leave still owed), in roster order:
// the group's molecule token and its members' devices (a friend's as the device
// tables see them, else a folded peer's), ours removed, ascending, each once.
// A group without any such device keeps an entry with none.
std::vector<network::status::GroupRosterRegistry::Entry> member_device_tokens(const AppState& app);

// Replaces the whole table held by the services with member_device_tokens.
void derive_member_device_tokens(AppState& app);

}  // namespace qorvat::app::sync
