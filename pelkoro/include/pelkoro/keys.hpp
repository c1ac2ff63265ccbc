#pragma once
// Vault keys of the store's entries. Catalogs and rows are addressed by keys
// derived from the table id; the superroot and write-ahead records by names.

#include <array>
#include <cstdint>
#include <string_view>

#include "pelkoro/row.hpp"
#include "yelb/device_vault.hpp"

namespace pelkoro {

using TableId = std::array<std::uint8_t, 32>;
using yelb::DeviceVault;
using yelb::EntryKey;

inline constexpr std::string_view kCatalogContext = "pelkoro.byte-table.catalog.v0";
inline constexpr std::string_view kRowContext = "pelkoro.byte-table.row.v0";

// derive_key(catalog context, table id followed by eight zero bytes).
EntryKey catalog_key(const TableId& table);
// derive_key(row context, 32 as a big-endian u64, table id, key bytes of pk):
// the key's kind is not part of it.
EntryKey row_key(const TableId& table, const PkValue& pk);
// derive_key(app + ".storage.entry.v0", name): no seed is mixed in.
EntryKey table_named_key(const DeviceVault& vault, std::string_view name);

}  // namespace pelkoro
