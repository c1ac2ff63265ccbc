/*
 * A flag is set when its key has an entry in the device vault, whatever the value; no vault or a
 * failed read counts as not set.
 */
#include "qorvat/startup/device_flags.hpp"

namespace qorvat::startup {

bool read_device_flag(services::Services& services, std::string_view key) {
  auto vault = services.device_vault();
  if (!vault) return false;
  auto entry = vault->get_device(key);
  return entry && entry->has_value();
}

}  // namespace qorvat::startup
