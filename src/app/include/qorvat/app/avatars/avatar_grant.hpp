#pragma once
// Readers who appear after our avatar was published get their slot onto the
// same publication: the grant runs on a thread of its own and reports nothing
// back (its outcome is in the log).

#include <array>
#include <cstdint>
#include <vector>

namespace qorvat::app {

struct AppState;

// Starts the grant of the readers onto our published avatar (its label named
// by our identity's public key), written as this device under the session's
// handle proof. Nothing starts (the readers are dropped) without a vault, our
// identity, this device's keys, a handle proof or the service clients.
void start_avatar_grant(AppState& app, std::vector<std::array<std::uint8_t, 32>> readers);

}  // namespace qorvat::app
