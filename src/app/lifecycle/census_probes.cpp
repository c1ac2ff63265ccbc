#include "qorvat/app/lifecycle/census_probes.hpp"

#include "qorvat/storage/blob_census.hpp"

namespace qorvat::app {

bool post_census_probes(qorvat::app::JobWorker& worker, std::shared_ptr<services::Services> services, base::Sender<UiWake> wake,
                        base::EventWake wake_loop) {
  auto hashes = storage::take_pending_census();
  if (hashes.empty()) return false;
  return worker.post([hashes = std::move(hashes), services = std::move(services), wake = std::move(wake),
                      wake_loop = std::move(wake_loop)]() mutable {
    for (const auto& hash : hashes) storage::probe_blob_state(*services, hash);
    (void)wake.send(UiWake{});
    base::post_event(wake_loop, kWakeEvent);
  });
}

}  // namespace qorvat::app
