#include "pelkoro/db.hpp"

#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "pelkoro/record.hpp"
#include "primitives/random.hpp"
#include "yelb/seal.hpp"

namespace pelkoro {

namespace detail {

struct CatalogKeyHash {
  std::size_t operator()(const EntryKey& k) const noexcept {
    std::uint64_t h;
    std::memcpy(&h, k.data(), sizeof h);  // vault keys are uniform hash outputs
    return static_cast<std::size_t>(h);
  }
};

}  // namespace detail

namespace {

// Catalog keys the lane keeps at most before it forgets every copy.
constexpr std::size_t kCopiedKeysLimit = std::size_t{1} << 21;

}  // namespace

// The commit lane of one vault: its lock, the last applied sequence number,
// and the catalogs write_rows keeps, by catalog key.
struct ByteTable::Lane {
  std::mutex mu;
  std::uint64_t committed_seq = 0;
  std::unordered_map<EntryKey, CatalogCopy, detail::CatalogKeyHash> catalogs;
  std::size_t copied_keys = 0;

  // Forgets the copies of catalogs the writes touch.
  void forget_written(const std::vector<WalOp>& ops) {
    if (catalogs.empty()) return;
    for (const auto& op : ops) {
      if (const auto* a = std::get_if<Address>(&op.target)) forget(*a);
    }
  }
  void forget(const EntryKey& key) {
    auto it = catalogs.find(key);
    if (it == catalogs.end()) return;
    copied_keys -= it->second.keys().size();
    catalogs.erase(it);
  }
};

namespace {

// Lanes by vault: a lane lives as long as its vault (the map holds the vault
// weakly, so a vault later made at the same address gets a lane of its own).
std::shared_ptr<ByteTable::Lane> lane_for(const std::shared_ptr<DeviceVault>& vault) {
  struct Entry {
    std::weak_ptr<DeviceVault> vault;
    std::shared_ptr<ByteTable::Lane> lane;
  };
  static std::mutex mu;
  static std::map<const DeviceVault*, Entry> lanes;
  std::lock_guard lock(mu);
  for (auto it = lanes.begin(); it != lanes.end();) {
    it = it->second.vault.expired() ? lanes.erase(it) : std::next(it);
  }
  auto& slot = lanes[vault.get()];
  if (!slot.lane) slot = Entry{vault, std::make_shared<ByteTable::Lane>()};
  return slot.lane;
}

EntryKey target_key(const DeviceVault& vault, const WalTarget& target) {
  if (const auto* name = std::get_if<std::string>(&target)) return table_named_key(vault, *name);
  return std::get<Address>(target);
}

}  // namespace

std::expected<std::optional<base::Bytes>, std::string> vault_get_text_err(DeviceVault& vault, const EntryKey& key) {
  auto r = vault.get(key);
  if (!r) return std::unexpected(yelb::yelb_error_fmt(r.error()));
  return std::move(*r);
}

std::expected<std::optional<base::Bytes>, std::string> table_get_named(DeviceVault& vault, std::string_view name) {
  return vault_get_text_err(vault, table_named_key(vault, name));
}

std::expected<void, std::string> table_put_named(DeviceVault& vault, std::string_view name, base::ByteView bytes) {
  auto r = vault.put(table_named_key(vault, name), bytes);
  if (!r) return std::unexpected(yelb::yelb_error_fmt(r.error()));
  return {};
}

std::expected<void, TableError> apply_wal(DeviceVault& vault, std::uint64_t seq, const std::vector<WalOp>& ops,
                                          base::ByteView superroot) {
  // The nonces of every value sealed here, drawn in one go.
  base::Bytes nonces;
  if (vault.seals_entries()) {
    std::size_t values = 1;  // the superroot
    for (const auto& op : ops) values += op.value ? 1 : 0;
    nonces.resize(values * yelb::kSealNonceSize);
    primitives::random_bytes(nonces);
  }
  std::size_t next_nonce = 0;
  std::vector<yelb::VaultWrite> batch;
  batch.reserve(ops.size() + 2);
  auto add = [&](const WalTarget& target, std::optional<base::Bytes> value) -> std::expected<void, TableError> {
    const EntryKey key = target_key(vault, target);
    if (value && vault.seals_entries()) {
      auto value_key = vault.entry_encryption_key(key);
      if (!value_key) return std::unexpected(TableError::store(value_key.error().text));
      const auto nonce = std::span(nonces).subspan(next_nonce++ * yelb::kSealNonceSize);
      auto sealed = yelb::seal_with_nonce(*value, value_key->span(), nonce.first<yelb::kSealNonceSize>());
      if (!sealed) return std::unexpected(TableError::store(sealed.error()));
      value = std::move(*sealed);
    }
    batch.push_back({key, std::move(value)});
    return {};
  };
  for (const auto& op : ops) {
    if (auto r = add(op.target, op.value); !r) return r;
  }
  if (auto r = add(std::string(kSuperrootName), base::Bytes(superroot.begin(), superroot.end())); !r) return r;
  if (auto r = add(wal_name(seq), std::nullopt); !r) return r;
  // The read cache learns the stored forms once the vault holds them; after a
  // failure it forgets the keys, whichever form the vault kept.
  std::vector<yelb::VaultWrite> sent_writes = batch;
  auto sent = vault.call(yelb::Batch{std::move(batch)});
  for (auto& w : sent_writes) {
    if (sent) {
      vault.cache_store(w.key, std::move(w.value));
    } else {
      vault.cache_erase(w.key);
    }
  }
  if (!sent) return std::unexpected(TableError::store(yelb::yelb_error_fmt(sent.error())));
  return {};
}

std::expected<ByteTable, TableError> ByteTable::load(std::shared_ptr<DeviceVault> vault) {
  auto lane = lane_for(vault);
  std::lock_guard lock(lane->mu);
  auto stored = table_get_named(*vault, kSuperrootName);
  if (!stored) return std::unexpected(TableError::store(stored.error()));
  std::uint64_t seq = 0;
  if (!*stored) {
    if (auto put = table_put_named(*vault, kSuperrootName, encode_superroot(0)); !put) {
      return std::unexpected(TableError::store(put.error()));
    }
  } else {
    auto decoded = decode_superroot(**stored);
    if (!decoded) return std::unexpected(decoded.error());
    seq = *decoded;
  }
  // Replay every pending group in sequence; a gap ends the replay.
  for (;;) {
    const std::uint64_t next = seq + 1;
    auto pending = table_get_named(*vault, wal_name(next));
    if (!pending) return std::unexpected(TableError::store(pending.error()));
    if (!*pending) break;
    auto record = decode_wal_record(**pending);
    if (!record) return std::unexpected(record.error());
    lane->forget_written(record->ops);
    if (auto applied = apply_wal(*vault, next, record->ops, record->superroot); !applied) {
      return std::unexpected(applied.error());
    }
    seq = next;
  }
  lane->committed_seq = seq;
  return ByteTable(std::move(vault), std::move(lane));
}

std::uint64_t ByteTable::committed_seq() const {
  std::lock_guard lock(lane_->mu);
  return lane_->committed_seq;
}

// The vault applies a batch in one commit, all of it or nothing across a
// crash, so the group goes straight into the batch that a write-ahead record
// would have replayed: its rows, the new superroot and the removal of any
// record of this number an older store left behind. No record is written.
std::expected<void, TableError> ByteTable::commit(const std::vector<WalOp>& ops) {
  std::lock_guard lock(lane_->mu);
  lane_->forget_written(ops);
  return commit_locked(ops);
}

std::expected<void, TableError> ByteTable::commit_locked(const std::vector<WalOp>& ops) {
  const std::uint64_t next = lane_->committed_seq + 1;
  if (auto applied = apply_wal(*vault_, next, ops, encode_superroot(next)); !applied) return applied;
  lane_->committed_seq = next;
  return {};
}

std::expected<CatalogCopy*, TableError> ByteTable::catalog_locked(const EntryKey& key) {
  if (auto it = lane_->catalogs.find(key); it != lane_->catalogs.end()) return &it->second;
  auto stored = vault_get_text_err(*vault_, key);
  if (!stored) return std::unexpected(TableError::store(stored.error()));
  std::vector<PkValue> keys;
  if (*stored) {
    auto decoded = decode_catalog(**stored);
    if (!decoded) return std::unexpected(decoded.error());
    keys = std::move(*decoded);
  }
  if (lane_->copied_keys + keys.size() > kCopiedKeysLimit) {
    lane_->catalogs.clear();
    lane_->copied_keys = 0;
  }
  lane_->copied_keys += keys.size();
  return &lane_->catalogs.emplace(key, CatalogCopy(std::move(keys))).first->second;
}

std::expected<std::vector<PkValue>, TableError> ByteTable::catalog(const TableId& table) {
  std::lock_guard lock(lane_->mu);
  auto copy = catalog_locked(catalog_key(table));
  if (!copy) return std::unexpected(copy.error());
  return (*copy)->keys();
}

std::expected<void, TableError> ByteTable::write_rows(const TableId& table, std::span<const RowWrite> rows) {
  std::lock_guard lock(lane_->mu);
  const EntryKey key = catalog_key(table);
  auto copy = catalog_locked(key);
  if (!copy) return std::unexpected(copy.error());
  CatalogCopy& listed = **copy;
  const std::size_t before = listed.keys().size();
  std::vector<WalOp> ops;
  ops.reserve(rows.size() + 1);
  bool changed = false;
  for (const RowWrite& row : rows) {
    ops.push_back({row_key(table, row.pk), row.record});
    changed = (row.record ? listed.add(row.pk) : listed.remove(row.pk)) || changed;
  }
  if (changed) ops.push_back({key, listed.record()});
  lane_->copied_keys = lane_->copied_keys - before + listed.keys().size();
  auto committed = commit_locked(ops);
  // After a failure the copy may list what the vault does not: read it again.
  if (!committed) lane_->forget(key);
  return committed;
}

namespace {

std::expected<std::optional<Row>, TableError> decode_stored_row(
    std::expected<std::optional<base::Bytes>, yelb::YelbError> stored) {
  if (!stored) return std::unexpected(TableError::store(yelb::yelb_error_fmt(stored.error())));
  if (!*stored) return std::optional<Row>();
  auto row = decode_row_record(**stored);
  if (!row) return std::unexpected(row.error());
  return std::optional<Row>(std::move(*row));
}

}  // namespace

std::expected<std::optional<Row>, TableError> load_table_row(DeviceVault& vault, const TableId& table,
                                                             const PkValue& pk) {
  return decode_stored_row(vault.get(row_key(table, pk)));
}

std::vector<std::expected<std::optional<Row>, TableError>> load_table_rows(DeviceVault& vault, const TableId& table,
                                                                           std::span<const PkValue> pks) {
  std::vector<EntryKey> keys;
  keys.reserve(pks.size());
  for (const PkValue& pk : pks) keys.push_back(row_key(table, pk));
  auto stored = vault.get_many(keys);
  std::vector<std::expected<std::optional<Row>, TableError>> rows;
  rows.reserve(stored.size());
  for (auto& s : stored) rows.push_back(decode_stored_row(std::move(s)));
  return rows;
}

}  // namespace pelkoro
