/*
 * Makes a new client set from the built-in service configuration on each call, and gives out that
 * configuration's base URL only when built for development.
 */
#include "qorvat/services/program_clients.hpp"

#include "service_client/built_service_config.hpp"

namespace qorvat::services {

std::shared_ptr<service_client::ServiceClients> program_service_clients() {
  return std::make_shared<service_client::ServiceClients>(service_client::built_service_config());
}

std::optional<std::string> development_service_url() {
  if (!service_client::built_for_development()) return std::nullopt;
  return service_client::built_service_config().base_url;
}

}  // namespace qorvat::services
