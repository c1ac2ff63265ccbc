// The blob-naming key.

#include "primitives/blake3.hpp"
#include "yelb/contexts.hpp"
#include "yelb/device_vault.hpp"

namespace yelb {

// Depends on the app name and the secret alone, so the same pair gives the same key again.
base::Secret<32> DeviceVault::blob_name_key(std::span<const std::uint8_t, 32> secret) const {
  return primitives::blake3_derive_key(context_text(options_.app_name, kBlobNameTail), secret);
}

}  // namespace yelb
