/*
 * Builds vault entry keys through yelb::record_entry_key and returns the vault's seed, treating a
 * seed that is not yet set as a fatal error.
 */
#include "qorvat/storage/entry_key.hpp"

#include <cstring>

#include "base/fatal.hpp"
#include "yelb/contexts.hpp"

namespace qorvat::storage {

EntryKey entry_key(std::string_view name, Qualifier qualifier) {
  return yelb::record_entry_key(name, qualifier);
}

base::Secret<32> vault_seed(const yelb::DeviceVault& vault) {
  auto seed = vault.vault_seed();
  if (!seed) base::fatal("vault_seed() before set_identity on a device vault");
  return *seed;
}

}  // namespace qorvat::storage
