#pragma once
// The Diagnostics page's "Submit": the whole log, sealed, goes to the service
// with the user's note on a worker of its own; the pump takes the answer.

#include <memory>
#include <string>

#include "base/secret.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/driver/dispatch_state.hpp"
#include "service_client/service_clients.hpp"

namespace qorvat::ui {

class QorvatApp;

// Nothing when the log is empty or this device has no keys (the header says
// why); otherwise the header shows the size and the note goes with the log to
// the log sender. Whether a send started.
bool start_log_send(QorvatApp& app, std::string note);

// Takes the log sender's answer: the send is over, and a sent size is kept so
// the same log is not sent twice. Whether an answer came.
bool take_log_send(QorvatApp& app);

// The seed the log is sealed under: this device's signature of a fixed text,
// hashed, so only this device can make it again.
base::Secret<32> device_log_seed(const zemk::DeviceSigner& keys);

// The program's way: the sealed upload to the service `clients` reach.
LogSubmitter service_log_submitter(std::shared_ptr<service_client::ServiceClients> clients);

}  // namespace qorvat::ui
