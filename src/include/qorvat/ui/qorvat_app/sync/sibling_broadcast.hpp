#pragma once
// One finished frame for every sibling device of our fleet.

#include <vector>

#include "base/bytes.hpp"
#include "qorvat/network/status/send_requests.hpp"

namespace qorvat::ui {
class QorvatApp;
}

namespace qorvat::ui::sync {

// A transfer of `frame` for every live sibling with a device key, in contact
// order: to its best address and the alternate, relayed through its device
// keys as well when its path is unknown or a private IPv4 address outside our
// /24; without an address through the relay alone, and skipped when it has no
// device keys either.
std::vector<network::status::PtSendRequest> sibling_sends(const QorvatApp& app, const base::Bytes& frame);

// Hands each of those transfers to the network thread; without the thread, or
// when a send fails, the frame goes nowhere and nothing reports it.
void send_to_siblings(QorvatApp& app, const base::Bytes& frame);

}  // namespace qorvat::ui::sync
