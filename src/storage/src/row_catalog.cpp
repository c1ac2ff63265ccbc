/*
 * Reads a table's key list from the vault and turns single keys into a form that can be ordered by
 * time.
 */
#include "qorvat/storage/row_catalog.hpp"

#include <cstring>

#include "base/bytes.hpp"
#include "pelkoro/db.hpp"
#include "pelkoro/record.hpp"
#include "qorvat/storage/row_fields.hpp"
#include "qorvat/storage/row_problem.hpp"

namespace qorvat::storage {

yelb::YelbError table_vault_error(pelkoro::TableError problem) {
  return yelb::YelbError::vault(corrupt_row_fmt(std::move(problem)));
}

// An integer key is itself the time and gets a zero tie. A byte key holds the time in its first 8
// bytes, big-endian, and the tie in the next 8; any other shape gives nothing. The result points
// at pk, so pk must outlive it.
std::optional<OrderedRowKey> ordered_row_key(const pelkoro::PkValue& pk) {
  if (const auto* k = std::get_if<std::uint64_t>(&pk)) return OrderedRowKey{*k, {}, &pk};
  const auto* b = std::get_if<base::Bytes>(&pk);
  if (b == nullptr || b->size() != std::tuple_size_v<RowKey>) return std::nullopt;
  OrderedRowKey out{base::load_u64_be(b->data()), {}, &pk};
  std::memcpy(out.tie.data(), b->data() + 8, 8);
  return out;
}

std::expected<std::vector<pelkoro::PkValue>, yelb::YelbError> stored_row_catalog(yelb::DeviceVault& vault,
                                                                                 const pelkoro::TableId& table) {
  auto stored = pelkoro::vault_get_text_err(vault, pelkoro::catalog_key(table));
  if (!stored) return std::unexpected(table_vault_error(pelkoro::TableError::store(std::move(stored.error()))));
  // A table with no catalog entry is an empty list, not an error.
  if (!*stored) return std::vector<pelkoro::PkValue>{};
  auto catalog = pelkoro::decode_catalog(**stored);
  if (!catalog) return std::unexpected(table_vault_error(catalog.error()));
  return std::move(*catalog);
}

}  // namespace qorvat::storage
