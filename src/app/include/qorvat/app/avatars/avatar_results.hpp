#pragma once
// The avatar results the workers hand back, installed on the UI thread: a
// friend's avatar and preferred name go to that friend's contact, this
// identity's own go to the profile, and the own avatar is copied onto the
// contacts that stand for this identity itself.

#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

struct AppState;

// The pre-loop drain "avatar": every waiting result, in arrival order.
void take_avatar_results(AppState& app, StatusCall& call);
// Every contact that is no sibling and whose conversation holds this identity
// alone gets a copy of the own avatar (or none); nothing without the identity seed.
void install_own_avatar_on_self_contacts(AppState& app);

}  // namespace qorvat::app
