#pragma once
// Starting the join worker from the launch flow: what it needs is gathered on
// the UI thread (this device's keys, the service's endpoint and notice socket,
// the peer port, the LAN beacon channel, the stored binding's reader, the
// handle hash the caller hands in) and the worker runs on a thread of its own,
// reporting on the join channel.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "base/channel.hpp"
#include "qorvat/network/handle_query/handle_query.hpp"

namespace qorvat::app {
struct AppState;
struct JoinResult;
}  // namespace qorvat::app

namespace qorvat::app::sync {

// The hint's handle proof spares the worker the memory-hard hash. Without the
// service's clients or this device's keys nothing starts: the join channel
// closes unanswered.
void start_join_worker(AppState& app, network::HandleHasher hash, base::Sender<JoinResult> results,
                       std::shared_ptr<std::atomic<bool>> cancel, std::string handle,
                       std::optional<network::SessionRoots> hint);

// Starts the confirmation waiter of a bound join still waiting for its fleet
// key (`wait_for_join_confirmation`) on a thread of its own, reporting on `results`.
// Without the service's clients or this device's keys it looks nowhere and
// the join ends timed out.
void start_join_confirmation(AppState& app, base::Sender<JoinResult> results, JoinResult bound);

}  // namespace qorvat::app::sync
