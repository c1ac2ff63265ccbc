#include "qorvat/network/handle_query/vault_identity.hpp"

#include "yelb/vault_files.hpp"

namespace qorvat::network {

std::expected<std::shared_ptr<yelb::DeviceVault>, yelb::YelbError> device_vault_set_identity(
    services::Services& services, std::span<const std::uint8_t, 32> blob_name_seed,
    std::span<const std::uint8_t, 32> identity_seed, const yelb::DeviceId& device_id) {
  yelb::set_cached_device_id(device_id);
  auto vault = services.device_vault();
  if (vault && vault->device_id() != device_id) {
    // The open vault belongs to another device id: the opener names the
    // vault by the id just pinned.
    services.release_device_vault();
    vault = services.device_vault();
  }
  if (!vault) return std::unexpected(yelb::YelbError::vault("device vault unavailable"));
  if (auto bound = vault->set_identity(identity_seed); !bound) return std::unexpected(bound.error());
  services.set_blob_key(vault->blob_name_key(blob_name_seed));
  return vault;
}

}  // namespace qorvat::network
