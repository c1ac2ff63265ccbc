#include "qorvat/storage/blob_keys.hpp"

#include <cstring>
#include <string_view>

#include "primitives/blake3.hpp"
#include "yelb/process_vault.hpp"

namespace qorvat::storage {
namespace {

std::optional<yelb::EntryKey> keyed(std::string_view prefix, const Hash32& hash) {
  auto key = yelb::process_blob_key();
  if (!key) return std::nullopt;
  std::uint8_t input[40];
  if (!prefix.empty()) std::memcpy(input, prefix.data(), prefix.size());
  std::memcpy(input + prefix.size(), hash.data(), hash.size());
  return primitives::blake3_keyed(key->span(), base::ByteView(input, prefix.size() + hash.size()));
}

}  // namespace

std::optional<yelb::EntryKey> blob_vault_key(const Hash32& hash) { return keyed({}, hash); }
std::optional<yelb::EntryKey> blob_manifest_vault_key(const Hash32& hash) { return keyed("manifest", hash); }
std::optional<yelb::EntryKey> blob_holders_vault_key(const Hash32& hash) { return keyed("holders", hash); }

void ensure_blob_key(BlobSecret secret) {
  if (yelb::process_blob_key()) return;
  if (auto vault = yelb::open_device_vault()) vault->blob_name_key(secret);
}

}  // namespace qorvat::storage
