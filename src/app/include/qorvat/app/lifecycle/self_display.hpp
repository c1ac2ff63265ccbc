#pragma once
// The contacts that stand for ourselves (not sibling devices, and nobody else
// in their conversation) show the user's own profile name and avatar, and a
// ceremony finished with one of our devices grows the fleet key's fan-out so
// the new sibling gets its wrap.

namespace qorvat::app {

struct AppState;

// Gives every such contact the stored "profile.name" as its shown name, and
// our avatar when it has none. An absent or empty name, an unloaded store or
// no device keys of ours changes nothing.
void settle_self_display(AppState& app);

// Starts the fan-out grow on an unnamed thread with copies of what it needs:
// our device keys, the identity's handle proof and seed, the fleet key (when
// held) and the locked devices. Nothing starts without the keys, the handle
// proof, the seed or the service's clients.
void spawn_fanout_grow(AppState& app);

}  // namespace qorvat::app
