/*
 * Drains the signals about blob presence, marks the attachment rows changed and replication due,
 * and posts the next census probes. It also hands out a function that looks up a blob's state.
 */
#include "qorvat/app/attachments/blob_presence.hpp"

#include "qorvat/storage/blob_census.hpp"
#include "qorvat/app/lifecycle/census_probes.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

void drain_blob_presence(AppState& app, StatusCall& call) {
  if (!app.worker_channels) return;
  ResultChannel<UiWake>& signals = app.worker_channels->blob_presence;
  // Several queued signals collapse into one redraw.
  bool arrived = false;
  while (signals.rx.try_recv()) arrived = true;
  if (arrived) {
    tell_screens(app.screen_signals.attachment_rows_changed);
    call.changed = true;
    app.replication_due = true;
  }
  // A refused job drops its list: the lookups that still miss queue the hashes again.
  (void)post_census_probes(app.seal_worker, app.services, signals.tx, app.event_wake);
}

BlobStateFn program_blob_state(const AppState& app) {
  // The function keeps its own copy of the services pointer, not a reference to app.
  return [services = app.services](const std::array<std::uint8_t, 32>& hash) {
    return storage::blob_state(*services, hash);
  };
}

}  // namespace qorvat::app
