#pragma once
// The program's clients of the discovery service, on the settings the build
// was configured with (the shipped service, or a development build's).

#include <memory>
#include <optional>
#include <string>

#include "service_client/service_clients.hpp"

namespace qorvat::services {

std::shared_ptr<service_client::ServiceClients> program_service_clients();

// The base URL a development build talks to; nothing for the shipped service.
std::optional<std::string> development_service_url();

}  // namespace qorvat::services
