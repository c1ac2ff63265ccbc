#pragma once
// The drain's retransmissions of pending messages, both only of messages whose
// chains are on disk: a friend that came online in the pass gets at once what
// it has not received (no try counted); then every due message of every
// reachable group and friend goes out again with the back-off, given-up
// messages and friendships with a due message noted in the call. Nothing is
// sent or counted while the network thread is absent.

#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::app {

struct AppState;
struct StatusCall;

void retransmit_to_came_online(AppState& app, const StatusCall& call);
void retransmit_due_messages(AppState& app, StatusCall& call);

// A group member whose fleet just folded gets at once, in order, every pending
// message of ours in `group` its device is owed (no try counted): the rows we
// sent while no route reached it; their back-off starts again. How many went.
std::size_t retransmit_owed_to_member(AppState& app, const types::Id32& group, const types::Id32& member);

}  // namespace qorvat::app
