#pragma once
// Handing one signed frame to the network thread as a transfer and forgetting
// it: the thread picks the path (the address, its alternate, the relay to the
// listed devices) and nothing reports back.

#include "qorvat/network/status/send_requests.hpp"

namespace qorvat::app {

struct AppState;

// Posts `request` on the network thread's transfer channel. False when the
// program has no network thread or it has gone (the request is dropped).
bool send_frame_now(AppState& app, network::status::PtSendRequest request);

}  // namespace qorvat::app
