/*
 * Lays out the bytes that catalog and row keys are derived from, and leaves named entries to the
 * vault.
 */
#include <cstring>

#include "pelkoro/keys.hpp"
#include "primitives/blake3.hpp"
#include "yelb/contexts.hpp"

namespace pelkoro {
base::Bytes pk_key_bytes(const PkValue& pk) {
  if (auto* i = std::get_if<std::uint64_t>(&pk)) {
    base::Bytes out(8);
    base::store_u64_be(out.data(), *i);
    return out;
  }
  if (auto* t = std::get_if<std::string>(&pk)) return base::Bytes(t->begin(), t->end());
  return std::get<base::Bytes>(pk);
}

EntryKey catalog_key(const TableId& table) {
  // The id fills the first 32 bytes; the last eight keep the zeros of the initialiser and are part
  // of the derivation.
  std::array<std::uint8_t, 40> material{};
  std::memcpy(material.data(), table.data(), table.size());
  return yelb::derive_entry_key(kCatalogContext, material);
}

EntryKey row_key(const TableId& table, const PkValue& pk) {
  // Every row of every table is keyed under one context: its key is made once.
  static const primitives::Blake3DeriveContext context(kRowContext);
  // Length prefix, table id, then key bytes: Int 1 gives 8 + 32 + 8 = 48 bytes, ending in 01.
  // Changing this layout would leave stored rows unreachable.
  base::Bytes material(8 + table.size());
  base::store_u64_be(material.data(), table.size());
  std::memcpy(material.data() + 8, table.data(), table.size());
  const base::Bytes key = pk_key_bytes(pk);
  material.insert(material.end(), key.begin(), key.end());
  return yelb::derive_entry_key(context, material);
}

EntryKey table_named_key(const DeviceVault& vault, std::string_view name) { return vault.named_key(name); }

}  // namespace pelkoro
