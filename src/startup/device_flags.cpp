#include "qorvat/startup/device_flags.hpp"

#include "yelb/process_vault.hpp"

namespace qorvat::startup {

bool read_device_flag(std::string_view key) {
  auto vault = yelb::open_device_vault();
  if (!vault) return false;
  auto entry = vault->get_device(key);
  return entry && entry->has_value();
}

}  // namespace qorvat::startup
