#include "pelkoro/db.hpp"

#include <map>
#include <mutex>

#include "pelkoro/record.hpp"
#include "primitives/random.hpp"
#include "yelb/seal.hpp"

namespace pelkoro {

// The commit lane of one vault: its lock and the last applied sequence number.
struct ByteTable::Lane {
  std::mutex mu;
  std::uint64_t committed_seq = 0;
};

namespace {

// Lanes by vault. A lane lives only while some ByteTable holds it, and every
// such ByteTable also holds its vault, so a live lane's vault is never freed.
std::shared_ptr<ByteTable::Lane> lane_for(const DeviceVault* vault) {
  static std::mutex mu;
  static std::map<const DeviceVault*, std::weak_ptr<ByteTable::Lane>> lanes;
  std::lock_guard lock(mu);
  for (auto it = lanes.begin(); it != lanes.end();) {
    it = it->second.expired() ? lanes.erase(it) : std::next(it);
  }
  auto& slot = lanes[vault];
  if (auto lane = slot.lock()) return lane;
  auto lane = std::make_shared<ByteTable::Lane>();
  slot = lane;
  return lane;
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
  auto lane = lane_for(vault.get());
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
  const std::uint64_t next = lane_->committed_seq + 1;
  if (auto applied = apply_wal(*vault_, next, ops, encode_superroot(next)); !applied) return applied;
  lane_->committed_seq = next;
  return {};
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
