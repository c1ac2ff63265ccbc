#pragma once
// The byte-table store: small tables of rows inside the device vault, with
// all-or-nothing write groups. A table is named by a 32-byte id; each row is
// one vault entry at the row key of (table id, primary key); each table has a
// catalog entry listing its keys. The superroot "meta/superroot" records the
// last applied group's sequence number. A group is one vault batch, which the
// vault commits whole or not at all, with the new superroot in it; a
// write-ahead record "wal/" n that an older store left for group n is applied
// by the next load.
//
// Every handle on one vault shares one commit lane: commits are serialised and
// take their sequence numbers from it, so job workers committing at once never
// pick the same number. The lane lives as long as the vault and keeps the
// catalogs that write_rows read or wrote (pelkoro/catalog.hpp); a commit that
// writes a catalog itself makes the lane forget its copy. A catalog written
// around the store (straight through the vault) is not seen by the copies.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "pelkoro/catalog.hpp"
#include "pelkoro/keys.hpp"
#include "pelkoro/row.hpp"
#include "pelkoro/wal.hpp"
#include "yelb/device_vault.hpp"

namespace pelkoro {

inline constexpr std::string_view kSuperrootName = "meta/superroot";

// One row of a write group: a record (encode_row_record's bytes) puts it, none
// deletes it.
struct RowWrite {
  PkValue pk;
  std::optional<base::Bytes> record;
};

class ByteTable {
 public:
  // Reads (or, on a fresh vault, writes) the superroot and replays pending groups.
  static std::expected<ByteTable, TableError> load(std::shared_ptr<DeviceVault> vault);

  // Applies the writes as one group; committed_seq grows by one on success.
  std::expected<void, TableError> commit(const std::vector<WalOp>& ops);

  // Writes the rows of one table as one group, with its catalog kept in step:
  // a put lists a key not yet listed (at the end), a delete removes the key's
  // first entry, and the catalog is rewritten only when its list changed.
  std::expected<void, TableError> write_rows(const TableId& table, std::span<const RowWrite> rows);
  // The table's catalog as write_rows keeps it (read from the vault once).
  std::expected<std::vector<PkValue>, TableError> catalog(const TableId& table);

  std::uint64_t committed_seq() const;
  const std::shared_ptr<DeviceVault>& vault() const { return vault_; }

  struct Lane;

 private:
  ByteTable(std::shared_ptr<DeviceVault> vault, std::shared_ptr<Lane> lane)
      : vault_(std::move(vault)), lane_(std::move(lane)) {}

  // With the lane's lock held.
  std::expected<void, TableError> commit_locked(const std::vector<WalOp>& ops);
  std::expected<CatalogCopy*, TableError> catalog_locked(const EntryKey& key);

  std::shared_ptr<DeviceVault> vault_;
  std::shared_ptr<Lane> lane_;
};

// One Batch: the writes, the superroot put, the removal of "wal/" n. Values
// are sealed first when the vault seals its entries. Used by commit and replay;
// the caller holds the vault's commit lane.
std::expected<void, TableError> apply_wal(DeviceVault& vault, std::uint64_t seq, const std::vector<WalOp>& ops,
                                          base::ByteView superroot);

std::expected<std::optional<Row>, TableError> load_table_row(DeviceVault& vault, const TableId& table,
                                                             const PkValue& pk);
// load_table_row of each key, in order, read from the vault in as few round trips as it allows.
std::vector<std::expected<std::optional<Row>, TableError>> load_table_rows(DeviceVault& vault, const TableId& table,
                                                                           std::span<const PkValue> pks);

// DeviceVault::get with the error as its display text.
std::expected<std::optional<base::Bytes>, std::string> vault_get_text_err(DeviceVault& vault, const EntryKey& key);
std::expected<std::optional<base::Bytes>, std::string> table_get_named(DeviceVault& vault, std::string_view name);
std::expected<void, std::string> table_put_named(DeviceVault& vault, std::string_view name, base::ByteView bytes);

}  // namespace pelkoro
