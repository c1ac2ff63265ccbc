#pragma once
// A listing of join requests as the add-device screen takes it.

#include <string_view>
#include <vector>

#include "qorvat/app/devices/bind_requests.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::devices {

// Applies a listing on the UI thread: prunes the on-network devices, replaces
// the offered list and matches the typed words against it (a full match
// starts the add). `words`: the words box's text as the screen hands it in.
void apply_bind_requests(AppState& app, std::vector<JoinCandidate> requests, std::string_view words);

}  // namespace qorvat::app::devices
