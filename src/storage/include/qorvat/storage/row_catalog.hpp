#pragma once
// A conversation table's catalog as the row readers walk it: the stored list
// of row keys, and the order of a key (the row time, then the last eight bytes
// of a 16-byte key; an integer key k orders as (k, zeros)).

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "pelkoro/row.hpp"
#include "pelkoro/keys.hpp"
#include "yelb/device_vault.hpp"
#include "yelb/error.hpp"

namespace qorvat::storage {

struct OrderedRowKey {
  std::uint64_t time = 0;
  std::array<std::uint8_t, 8> tie{};
  const pelkoro::PkValue* key = nullptr;
  friend bool operator<(const OrderedRowKey& a, const OrderedRowKey& b) {
    return a.time != b.time ? a.time < b.time : a.tie < b.tie;
  }
};
// None for a key that names no row time (text, or bytes of another length).
std::optional<OrderedRowKey> ordered_row_key(const pelkoro::PkValue& pk);

// A table failure as the Vault error ("corrupt: {}" or "store: {}").
yelb::YelbError table_vault_error(pelkoro::TableError problem);

// The table's catalog; no record is an empty one.
std::expected<std::vector<pelkoro::PkValue>, yelb::YelbError> stored_row_catalog(yelb::DeviceVault& vault,
                                                                                 const pelkoro::TableId& table);

}  // namespace qorvat::storage
