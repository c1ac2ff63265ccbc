/*
 * Counts a flag as set when the vault holds a value under its key, whatever that value is; no
 * vault or a failed read gives false.
 */
#include "qorvat/services/device_flags.hpp"

namespace qorvat::services {

bool read_device_flag(Services& services, std::string_view key) {
  auto vault = services.device_vault();
  if (!vault) return false;
  auto entry = vault->get_device(key);
  return entry && entry->has_value();
}

}  // namespace qorvat::services
