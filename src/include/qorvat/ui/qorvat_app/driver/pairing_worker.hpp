#pragma once
// The Fleet page's "Add device": the add-device screen opens with its state
// cleared and the identity's pending join requests are listed at the service
// on a worker; the pump hands them to the screen.

#include <memory>

#include "qorvat/ui/qorvat_app/driver/dispatch_state.hpp"
#include "service_client/service_clients.hpp"

namespace qorvat::ui {

class QorvatApp;

// Opens the add-device screen afresh and, with this device's keys and a proof
// (the handle hash, else this device's public key), starts the listing.
// Whether the listing started.
bool start_pairing(QorvatApp& app);

// Takes the listing's answer: the requests become the screen's nearby devices;
// a failure is logged. Whether an answer came.
bool take_pairing(QorvatApp& app);

// The program's way: the listing at the service `clients` reach.
PairingLister service_join_lister(std::shared_ptr<service_client::ServiceClients> clients);

}  // namespace qorvat::ui
