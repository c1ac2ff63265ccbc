#pragma once
// The opening blocks of the flows step, about who this device is and whom it
// belongs to: the join's results, the roster pull starter, the avatar pin
// rotation, the service's notices and the fleet-key sync's end. Each asks for
// its redraws itself and answers whether it did.

namespace qorvat::app {

struct AppState;

// Every waiting join result, in arrival order: words shown, a failure shown
// (the channel dropped), a confirmed bind attested, an unconfirmed bind handed
// to the confirmation waiter on a new channel; an unknown kind ends the batch.
// A channel that closed without a last word is dropped and the failure shown,
// so a new join can start.
bool take_join_results(AppState& app);

// A roster pull wanted and none outstanding starts once the fleet key is there
// (the flag stays up until then); its result is taken later in the flows step
// (roster_pull_result.hpp).
void roster_pull_starter(AppState& app);

// Pin-rotation signals: however many waited, one rotation of our avatar pin
// (a live session, the vault, this device's keys, a 64-byte pin and our
// avatar's vault copy needed), then a checkpoint mint is wanted.
bool rotate_avatar_pin(AppState& app);

// Every waiting service notice: a release makes the manifest poll due; about
// us, "fleet" syncs the fleet key and refreshes our fleet, "fstate" and
// "friendship" pull the roster; about a friend, "fleet" refreshes theirs.
bool take_service_notices(AppState& app);

}  // namespace qorvat::app
