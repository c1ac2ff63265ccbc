/*
 * Deletes a user's contacts backups from the blob service: the one named from the fleet key, when
 * there is one, and the legacy one named from the device secret. clean_contacts_backup takes
 * ownership of the keys and runs both deletes, one after the other, on a thread of its own, where
 * their outcomes go only to the log.
 */
#include "qorvat/storage/contacts_clean.hpp"

#include <memory>

#include "base/encoding.hpp"
#include "base/thread.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/log_helpers.hpp"
#include "zemk/blob_service.hpp"

namespace qorvat::storage {

// The hash input is the seed, then the device secret, then the label without a terminating zero.
// Any change to the order or the label yields another name, and the sweep would miss the stored
// blob.
std::string legacy_contacts_backup_name(Secret32View party_seed, Secret32View device_secret) {
  primitives::Blake3 h;
  h.update(party_seed).update(device_secret).update(base::as_bytes(std::string_view("contacts_storage_key_v0")));
  return base::base64url_encode(h.finalize());
}

void delete_contacts_backups(const service_client::ZemkEndpoint& endpoint, const ContactsCleanKeys& keys) {
  if (keys.fleet_key) {
    auto done = zemk::zemk_blob_delete(endpoint, contacts_backup_name(keys.party_seed.span(), keys.fleet_key->span()),
                                       keys.signer);
    if (done) {
      log_info_values("CLEAN: contacts backup (fleet-keyed) deleted from ZEMK", {});
    } else {
      log_info_values("CLEAN: contacts backup delete failed: {}", {display_to_string(done.error().display())});
    }
  }
  auto swept = zemk::zemk_blob_delete(
      endpoint, legacy_contacts_backup_name(keys.party_seed.span(), keys.device_secret.span()), keys.signer);
  if (swept) {
    log_info_values("CLEAN: legacy device-keyed contacts blob swept", {});
  } else {
    log_info_values("CLEAN: legacy contacts blob sweep failed: {}", {display_to_string(swept.error().display())});
  }
}

// The caller owns the returned thread and must join or detach it, since destroying a joinable
// std::thread ends the program.
std::thread clean_contacts_backup(service_client::ZemkEndpoint endpoint, ContactsCleanKeys keys) {
  auto held = std::make_unique<ContactsCleanKeys>(std::move(keys));
  return base::spawn_named("clean", [endpoint = std::move(endpoint), held = std::move(held)]() mutable {
    delete_contacts_backups(endpoint, *held);
    // The secrets wipe themselves; the signer's key goes with its last copy.
    held.reset();
  });
}

}  // namespace qorvat::storage
