/*
 * Holds one program's vault, device keys, service clients and blob key, each group behind its own
 * mutex so that work on one does not block the others. The device vault is opened on first use and
 * stays until it is released. The vault cached for an identity is separate from it and is handed
 * out only while its owner is the current identity. The installed signer and the derived blob key
 * are kept once set, though set_blob_key replaces the latter outright.
 */
#include "qorvat/services/services.hpp"

namespace qorvat::services {

Services::Services(VaultOpener open, base::Clock& clock) : clock_(clock), open_(std::move(open)) {}

Services::Services(std::shared_ptr<yelb::DeviceVault> vault, base::Clock& clock)
    : clock_(clock), vault_(std::move(vault)) {}

std::shared_ptr<yelb::DeviceVault> Services::device_vault() {
  std::lock_guard lock(vault_mu_);
  // The opener runs under the lock, so callers that arrive together share one vault. A null result
  // is not remembered: the next call tries again.
  if (!vault_ && open_) vault_ = open_();
  return vault_;
}

void Services::release_device_vault() {
  // Declared before the lock, so it is destroyed after the unlock: if this was the last handle,
  // the vault closes without vault_mu_ held.
  std::shared_ptr<yelb::DeviceVault> dropped;
  std::lock_guard lock(vault_mu_);
  // Without an opener the vault could not be had again, so a vault given at construction stays.
  if (open_) dropped = std::move(vault_);
}

std::shared_ptr<yelb::DeviceVault> Services::store_for_identity() const {
  std::lock_guard lock(identity_mu_);
  if (!identity_vault_ || !current_identity_ || *current_identity_ != identity_owner_) return nullptr;
  return identity_vault_;
}

void Services::cache_store_for_identity(std::shared_ptr<yelb::DeviceVault> vault, const IdentityTag& identity) {
  std::lock_guard lock(identity_mu_);
  identity_vault_ = std::move(vault);
  identity_owner_ = identity;
}

void Services::set_current_identity(std::optional<IdentityTag> identity) {
  std::lock_guard lock(identity_mu_);
  current_identity_ = identity;
}

bool Services::install_device_keys(zemk::DeviceSigner signer) {
  std::lock_guard lock(keys_mu_);
  if (device_keys_) return false;
  device_keys_ = std::make_shared<const zemk::DeviceSigner>(std::move(signer));
  // Set only after the signer was accepted, so a refused second signer cannot change the published
  // key.
  network_tables_.lan_identity->set(device_keys_->ed25519_public_key());
  return true;
}

const zemk::DeviceSigner* Services::device_keys() const {
  std::lock_guard lock(keys_mu_);
  // The bare pointer does not keep the signer alive; device_keys_handle shares ownership for
  // callers that need that.
  return device_keys_.get();
}

std::shared_ptr<const zemk::DeviceSigner> Services::device_keys_handle() const {
  std::lock_guard lock(keys_mu_);
  return device_keys_;
}

std::shared_ptr<service_client::ServiceClients> Services::service_clients() const {
  std::lock_guard lock(clients_mu_);
  return clients_;
}

void Services::set_service_clients(std::shared_ptr<service_client::ServiceClients> clients) {
  std::lock_guard lock(clients_mu_);
  clients_ = std::move(clients);
}

std::optional<base::Secret<32>> Services::blob_key() const {
  std::lock_guard lock(keys_mu_);
  return blob_key_;
}

void Services::ensure_blob_key(std::span<const std::uint8_t, 32> secret) {
  if (blob_key()) return;
  auto vault = device_vault();
  if (!vault) return;
  // Derived without keys_mu_ held, so two callers may both get this far; the check below keeps
  // whichever key was stored first.
  const base::Secret<32> key = vault->blob_name_key(secret);
  std::lock_guard lock(keys_mu_);
  if (!blob_key_) blob_key_ = key;
}

void Services::set_blob_key(const base::Secret<32>& key) {
  std::lock_guard lock(keys_mu_);
  blob_key_ = key;
}

}  // namespace qorvat::services
