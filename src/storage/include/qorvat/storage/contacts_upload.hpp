#pragma once
// Uploading the sealed cloud contacts backup to its blob slot, and the job that
// writes it again after a contact was booted from the fleet.

#include <expected>
#include <functional>
#include <vector>

#include "base/clock.hpp"
#include "base/secret.hpp"
#include "qorvat/storage/contacts_backup.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_op.hpp"

namespace qorvat::storage {

// Seals the backup of `contacts` and writes it to its slot, signed by the device.
// A refused upload ("replay", "slot_owned") is an Encryption error; anything else
// the service client reports is a Network error.
std::expected<void, CloudContactsError> upload_contacts_backup(const service_client::ZemkEndpoint& endpoint,
                                                               const std::vector<types::Contact>& contacts,
                                                               Secret32View handle_seed, Secret32View fleet_key,
                                                               const zemk::DeviceSigner& signer, const zemk::Key32& hp,
                                                               base::Clock& clock = base::system_clock());

// The job posted when a contact is booted: uploads the remaining contacts and logs
// the outcome. The secrets it holds are wiped when it is released.
std::move_only_function<void()> rewrite_backup_after_boot(service_client::ZemkEndpoint endpoint,
                                                          std::vector<types::Contact> remaining,
                                                          base::Secret<32> handle_seed, base::Secret<32> fleet_key,
                                                          zemk::DeviceSigner signer, zemk::Key32 hp);

}  // namespace qorvat::storage
