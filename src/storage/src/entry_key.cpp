#include "qorvat/storage/entry_key.hpp"

#include <cstring>

#include "base/fatal.hpp"
#include "yelb/contexts.hpp"

namespace qorvat::storage {

EntryKey entry_key(std::string_view name, Qualifier qualifier) {
  base::SecretBytes material(name.size() + qualifier.size());
  std::memcpy(material.data(), name.data(), name.size());
  std::memcpy(material.data() + name.size(), qualifier.data(), qualifier.size());
  return yelb::derive_entry_key(yelb::context_text(yelb::kAppName, yelb::kIdentityEntryTail), material);
}

base::Secret<32> vault_seed(const yelb::DeviceVault& vault) {
  auto seed = vault.vault_seed();
  if (!seed) base::fatal("vault_seed() before set_identity on a device vault");
  return *seed;
}

}  // namespace qorvat::storage
