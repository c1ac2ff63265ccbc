#pragma once
// The drain's blob census step: the probes' signals are taken (one redraw for
// any number of them, the row layout rebuilt), then every hash a lookup
// missed since the last pass goes to one probe job on the seal worker.

#include "qorvat/app/attachments/attach_labels.hpp"
#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

struct AppState;

void drain_blob_presence(AppState& app, StatusCall& call);

// The program's answer to "is this blob here": the census, which never reads
// the vault on the UI thread.
BlobStateFn program_blob_state(const AppState& app);

}  // namespace qorvat::app
