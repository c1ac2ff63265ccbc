#pragma once
// The drain's blob census step: the hashes that UI lookups missed since the
// last pass are probed in one job on a worker, which then wakes the UI so that
// it redraws with the new states.

#include <cstdint>
#include <memory>

#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/app/jobs/job_worker.hpp"

namespace qorvat::app {

// The empty message that tells the UI thread a worker finished something.
struct UiWake {};

// Posted to the event loop by other threads only to wake it for a tick.
inline constexpr std::uint8_t kWakeEvent = 4;

// Takes the whole pending census list. When it is not empty, posts one job that
// probes every hash in order, then sends one UiWake and wakes the event loop
// with kWakeEvent through `wake_loop`. Returns whether a job was posted.
bool post_census_probes(qorvat::app::JobWorker& worker, std::shared_ptr<services::Services> services, base::Sender<UiWake> wake,
                        base::EventWake wake_loop);

}  // namespace qorvat::app
