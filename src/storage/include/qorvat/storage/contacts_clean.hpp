#pragma once
// Removing the contacts backup from the discovery service when the device is
// wiped: the fleet-keyed slot (when a fleet key is stored) and the older slot
// keyed by the device's secret key, which every clean-up sweeps.

#include <optional>
#include <string>
#include <thread>

#include "base/secret.hpp"
#include "qorvat/storage/contacts_backup.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::storage {

// The older slot: BLAKE3(party seed ‖ device secret key ‖ "contacts_storage_key_v0")
// as a storage key.
std::string legacy_contacts_backup_name(Secret32View party_seed, Secret32View device_secret);

struct ContactsCleanKeys {
  base::Secret<32> party_seed;
  zemk::DeviceSigner signer;
  base::Secret<32> device_secret;
  std::optional<base::Secret<32>> fleet_key;
};

// Deletes the fleet-keyed slot (when `keys` hold a fleet key), then the legacy
// slot, whatever became of the first; a slot already gone counts as deleted.
// Each outcome goes to the log.
void delete_contacts_backups(const service_client::ZemkEndpoint& endpoint, const ContactsCleanKeys& keys);

// delete_contacts_backups on a thread of its own named "clean"; the thread
// wipes its copy of the keys before it ends.
std::thread clean_contacts_backup(service_client::ZemkEndpoint endpoint, ContactsCleanKeys keys);

}  // namespace qorvat::storage
