/*
 * Derives the vault keys for a blob's value, manifest and holder list by a keyed hash of an
 * optional prefix plus the blob's hash, so one hash leads to three separate entries.
 */
#include "qorvat/storage/blob_keys.hpp"

#include <cstring>
#include <string_view>

#include "primitives/blake3.hpp"

namespace qorvat::storage {
namespace {

std::optional<yelb::EntryKey> keyed(const Services& services, std::string_view prefix, const Hash32& hash) {
  auto key = services.blob_key();
  if (!key) return std::nullopt;
  // The longest input fills this exactly: "manifest" is 8 bytes and the hash 32. A longer prefix
  // needs a larger buffer.
  std::uint8_t input[40];
  if (!prefix.empty()) std::memcpy(input, prefix.data(), prefix.size());
  std::memcpy(input + prefix.size(), hash.data(), hash.size());
  return primitives::blake3_keyed(key->span(), base::ByteView(input, prefix.size() + hash.size()));
}

}  // namespace

std::optional<yelb::EntryKey> blob_vault_key(const Services& services, const Hash32& hash) {
  return keyed(services, {}, hash);
}
std::optional<yelb::EntryKey> blob_manifest_vault_key(const Services& services, const Hash32& hash) {
  return keyed(services, "manifest", hash);
}
std::optional<yelb::EntryKey> blob_holders_vault_key(const Services& services, const Hash32& hash) {
  return keyed(services, "holders", hash);
}

}  // namespace qorvat::storage
