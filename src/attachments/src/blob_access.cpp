/*
 * Binds blob loading and both ways of saving to one Services object and seed; each callback copies
 * the seed but keeps only a pointer to the services, which must therefore outlive the returned
 * BlobAccess.
 */
#include "qorvat/attachments/blob_access.hpp"

#include "qorvat/storage/blob_store.hpp"

namespace qorvat::attachments {

BlobAccess vault_blob_access(services::Services& services, const std::array<std::uint8_t, 32>& seed) {
  services::Services* s = &services;
  BlobAccess access;
  access.load = [s, seed](const types::Hash32& hash) { return storage::load_blob_verified(*s, seed, hash); };
  access.save = [s, seed](const types::Hash32& hash, base::ByteView bytes) {
    return storage::save_blob(*s, seed, hash, bytes);
  };
  access.save_single = [s, seed](const types::Hash32& hash, base::ByteView bytes) {
    return storage::save_blob_single(*s, seed, hash, bytes);
  };
  return access;
}

}  // namespace qorvat::attachments
