/*
 * Encrypts the contact list and stores it as one blob, with both the blob's name and its key
 * derived from the handle seed and the fleet key. rewrite_backup_after_boot wraps the same upload
 * in a closure for later, which holds all its inputs itself and logs the result instead of
 * returning it.
 */
#include "qorvat/storage/contacts_upload.hpp"

#include <utility>

#include "qorvat/storage/log_helpers.hpp"
#include "zemk/blob_service.hpp"

namespace qorvat::storage {


std::expected<void, CloudContactsError> upload_contacts_backup(const service_client::ZemkEndpoint& endpoint,
                                                               const std::vector<types::Contact>& contacts,
                                                               Secret32View handle_seed, Secret32View fleet_key,
                                                               const zemk::DeviceSigner& signer, const zemk::Key32& hp,
                                                               base::Clock& clock) {
  const auto rows = contacts_backup_rows(contacts);
  // Name and key take the same two secrets; the signer goes only into the put below and has no
  // part in either.
  const std::string name = contacts_backup_name(handle_seed, fleet_key);
  const auto key = contacts_backup_key(handle_seed, fleet_key);
  auto sealed = cloud_contacts_document(rows, key.span(), clock);
  if (!sealed) return std::unexpected(sealed.error());
  log_info_values("Cloud: Uploading {} contacts ({} bytes encrypted)",
                  {logging::LogValue::of_unsigned(contacts.size()), logging::LogValue::of_unsigned(sealed->size())});
  auto put = zemk::zemk_blob_put(endpoint, name, *sealed, signer, hp, clock);
  if (put) return {};
  // Unauthorized is reported as an encryption error with the service's text. NotFound becomes a
  // network error with a fixed text and the other kinds a network error with their own, so only
  // the text tells those apart.
  switch (put.error().kind) {
    case service_client::ZemkError::Kind::NotFound: return std::unexpected(CloudContactsError::network("Blob not found"));
    case service_client::ZemkError::Kind::Unauthorized: return std::unexpected(CloudContactsError::encryption(put.error().display()));
    default: return std::unexpected(CloudContactsError::network(put.error().display()));
  }
}

// Nothing is sent until the returned closure is called, and that call then waits for the upload.
// The closure does not filter the list, so `remaining` must already lack the booted contact.
std::move_only_function<void()> rewrite_backup_after_boot(service_client::ZemkEndpoint endpoint,
                                                          std::vector<types::Contact> remaining,
                                                          base::Secret<32> handle_seed, base::Secret<32> fleet_key,
                                                          zemk::DeviceSigner signer, zemk::Key32 hp) {
  return [endpoint, remaining = std::move(remaining), handle_seed = std::move(handle_seed),
          fleet_key = std::move(fleet_key), signer = std::move(signer), hp]() {
    auto r = upload_contacts_backup(endpoint, remaining, handle_seed.span(), fleet_key.span(), signer, hp);
    if (r) {
      log_info_values("BOOT: cloud contacts backup rewritten without the booted contact", {});
    } else {
      log_info_values("BOOT: cloud backup rewrite failed ({}); the next attest's upload corrects it",
                      {display_to_string(r.error().display())});
    }
  };
}

}  // namespace qorvat::storage
