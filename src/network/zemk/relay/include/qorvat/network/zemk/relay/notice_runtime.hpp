#pragma once
// Where the service's notice listeners run in the program: on the service
// clients' own runtime, connected to the service's notice socket, with that
// runtime's timers.

#include <expected>
#include <string>

#include "qorvat/network/zemk/relay/notice_listener.hpp"
#include "service_client/service_clients.hpp"

namespace qorvat::network::zemk {

// The runtime, or why the notice socket cannot be reached (make_wss_notice_connector's errors).
std::expected<NoticeRuntime, std::string> service_notice_runtime(service_client::ServiceClients& clients);

}  // namespace qorvat::network::zemk
