#pragma once
// Arming the heavy weave for every friendship at once: when a device of our
// fleet left or was locked out, each friendship's keys are renewed by a full
// ceremony from the next fleet epoch on.

#include <string_view>

namespace qorvat::app {

struct AppState;

// Every friend with consent and a friendship, not locked out, whose weave is
// due before the target epoch (the fleet epoch plus 1, else 1) gets the target;
// those changed are queued on the one "contacts-save" worker; logs
// "ERA: heavy weave armed for {} friendship(s) at epoch ≥ {} — {}" always.
void arm_heavy_weave_batch(AppState& app, std::string_view reason);

}  // namespace qorvat::app
