#pragma once
// Members a group row of ours reaches only later. A member who is no friend
// is reached through its folded fleet; a row we send before that fold is in
// (the fetch outlasting the wait of the send) is still owed to the member's
// device the roster names, or the member would miss it and, its sender's
// lane broken there, every later row of ours in that era. Once its fleet
// folds, what it is owed goes to it at once.

#include <span>
#include <vector>

#include "qorvat/groups/records.hpp"
#include "qorvat/app/network_events/braid_commit.hpp"

namespace qorvat::app {

struct AppState;

// For each standing member of `group` who is no friend and not among
// `reached`, the device its member record names, owed the row but sent
// nothing; each such member is noted for its fold.
std::vector<BraidRoute> unreached_member_routes(AppState& app, const groups::Id32& group,
                                                std::span<const groups::Id32> reached);

// Each noted member whose fleet is folded now gets our pending rows owed to
// it, once; a noted member who stopped standing is forgotten.
void catch_up_folded_members(AppState& app);

}  // namespace qorvat::app
