#pragma once
// A listing of join requests as the add-device screen takes it.

#include <vector>

#include "qorvat/app/fleet/bind_requests.hpp"

namespace qorvat::ui {
class QorvatApp;
}

namespace qorvat::ui::devices {

// Applies a listing on the UI thread: prunes the on-network devices, replaces
// the offered list and matches the typed words against it (a full match
// starts the add).
void apply_bind_requests(QorvatApp& app, std::vector<JoinCandidate> requests);

}  // namespace qorvat::ui::devices
