/*
 * Reads and writes two kinds of vault entry kept beside the blobs: the list of holders of a value,
 * stored as 32-byte hashes back to back, and the blob manifest. Each entry's key is derived from a
 * hash through the session's name key, and without that key every call returns an error. Nothing
 * here takes holders_lock itself; a caller that changes a list has to hold it from the read to the
 * write.
 */
#include "blob_holders.hpp"

#include <algorithm>
#include <cstring>

#include "qorvat/storage/blob_store.hpp"

namespace qorvat::storage::detail {

std::mutex& holders_lock() {
  static std::mutex mu;
  return mu;
}

std::expected<std::vector<Hash32>, std::string> read_holders(const Services& services, yelb::DeviceVault& vault,
                                                             const Hash32& value) {
  auto key = blob_holders_vault_key(services, value);
  if (!key) return std::unexpected(std::string("blob: no session name key"));
  auto stored = vault.get(*key);
  if (!stored) return std::unexpected(yelb::yelb_error_fmt(stored.error()));
  std::vector<Hash32> out;
  if (!*stored) return out;
  const base::Bytes& bytes = **stored;
  // 96 bytes make three holders; 100 leave a remainder of 4 and are refused rather than cut to
  // three.
  if (bytes.size() % 32 != 0) return std::unexpected(std::string("blob: damaged holder list"));
  out.resize(bytes.size() / 32);
  for (std::size_t i = 0; i < out.size(); ++i) std::memcpy(out[i].data(), bytes.data() + 32 * i, 32);
  return out;
}

std::expected<void, std::string> write_holders(const Services& services, yelb::DeviceVault& vault,
                                               const Hash32& value, const std::vector<Hash32>& holders) {
  auto key = blob_holders_vault_key(services, value);
  if (!key) return std::unexpected(std::string("blob: no session name key"));
  std::expected<void, yelb::YelbError> r;
  // An empty list is stored as no entry at all, which read_holders reads back as an empty list.
  if (holders.empty()) {
    r = vault.delete_entry(*key);
  } else {
    base::Bytes bytes;
    bytes.reserve(32 * holders.size());
    for (const auto& h : holders) bytes.insert(bytes.end(), h.begin(), h.end());
    r = vault.put(*key, bytes);
  }
  if (!r) return std::unexpected(yelb::yelb_error_fmt(r.error()));
  return {};
}

// Adding a holder twice leaves one entry and skips the second write. A list that cannot be read is
// an error, so it is never overwritten with a list of just the new holder.
std::expected<void, std::string> add_holder(const Services& services, yelb::DeviceVault& vault, const Hash32& value,
                                            const Hash32& holder) {
  auto holders = read_holders(services, vault, value);
  if (!holders) return std::unexpected(holders.error());
  if (std::find(holders->begin(), holders->end(), holder) != holders->end()) return {};
  holders->push_back(holder);
  return write_holders(services, vault, value, *holders);
}

std::expected<std::optional<types::BlobManifest>, std::string> read_manifest(
    const Services& services, yelb::DeviceVault& vault, const Hash32& hash) {
  auto key = blob_manifest_vault_key(services, hash);
  if (!key) return std::unexpected(std::string("blob: no session name key"));
  auto stored = vault.get(*key);
  if (!stored) return std::unexpected(yelb::yelb_error_fmt(stored.error()));
  // A missing manifest is a success holding no value, which lets callers tell it from a failed
  // read.
  if (!*stored) return std::optional<types::BlobManifest>();
  return decode_blob_manifest(**stored);
}

}  // namespace qorvat::storage::detail
