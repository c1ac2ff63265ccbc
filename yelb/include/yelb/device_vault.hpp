#pragma once
// DeviceVault: the handle through which every thread reads and writes the
// device vault. Each call becomes one request in the vault mailbox and blocks
// until it is answered. On the way the handle derives entry keys of named
// entries, seals values before they leave the caller's thread and opens them on
// the way back, and keeps a bounded cache of stored forms so that repeated reads
// skip the mailbox.
//
// Two scopes: identity-scope entries mix the identity seed into their value
// keys and work only once set_identity has bound it; device-scope entries (the
// *_device operations) need only the device id.

#include <atomic>
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "yelb/error.hpp"
#include "yelb/repair_tally.hpp"
#include "yelb/request.hpp"

namespace yelb {

using DeviceId = std::array<std::uint8_t, 32>;
using Seed = base::Secret<32>;

// The cache is emptied wholesale when it would pass this many stored bytes.
inline constexpr std::uint64_t kCacheLimit = 64ull << 20;

struct DeviceVaultOptions {
  std::string app_name = "qorvat";
  DeviceId device_id{};
  // Values are sealed with their value key before they are stored. Only test
  // doubles that want to look at plain stored bytes turn this off.
  bool seals_entries = true;
  // What the open reported: values a repair had to drop, and whether the two
  // block files differed.
  std::uint64_t values_lost = 0;
  bool mirror_diverged = false;
  // Values lost on both files that reading the index after the open found
  // (the storage thread adds them when it is done).
  std::shared_ptr<std::atomic<std::uint64_t>> found_lost;
  // Blocks of each file the engine wrote again from the other while the
  // vault is open, by kind.
  std::shared_ptr<RepairTally> repairs;
  // The install's own random secret, mixed into device-scope value keys so
  // that knowing the device id is not enough to open them.
  std::optional<base::Secret<32>> install_secret;
};

class DeviceVault {
 public:
  DeviceVault(Mailbox mailbox, DeviceVaultOptions options);
  DeviceVault(const DeviceVault&) = delete;
  DeviceVault& operator=(const DeviceVault&) = delete;

  static std::shared_ptr<DeviceVault> create(Mailbox mailbox, DeviceVaultOptions options) {
    return std::make_shared<DeviceVault>(std::move(mailbox), std::move(options));
  }

  const std::string& app_name() const { return options_.app_name; }
  const DeviceId& device_id() const { return options_.device_id; }
  bool seals_entries() const { return options_.seals_entries; }
  std::uint64_t values_lost() const {
    return options_.values_lost + (options_.found_lost ? options_.found_lost->load() : 0);
  }
  bool mirror_diverged() const { return options_.mirror_diverged; }
  // Blocks of `file` found damaged and written again from the other file
  // since the open, as far as the engine has told them.
  belmistrad::RepairCounts repairs(belmistrad::VaultFile file) const {
    return options_.repairs ? options_.repairs->of(file) : belmistrad::RepairCounts{};
  }
  // How far the last rebuild of a whole file from the other came (the open's).
  std::optional<RepairTally::Restore> last_restore() const {
    return options_.repairs ? options_.repairs->restore() : std::nullopt;
  }
  // The file that serves alone for the session (the other was refused or
  // set aside), or none while both serve.
  std::optional<belmistrad::VaultFile> serving_alone() const {
    return options_.repairs ? options_.repairs->alone() : std::nullopt;
  }

  // --- identity ------------------------------------------------------------------
  std::optional<Seed> vault_seed() const;
  // Binds the seed once; the same seed again is a no-op, another one a Crypto error.
  std::expected<void, YelbError> set_identity(std::span<const std::uint8_t, 32> seed);

  // --- identity scope (the caller derives the entry key) ---------------------------
  std::expected<std::optional<base::Bytes>, YelbError> get(const EntryKey& key);
  std::expected<void, YelbError> put(const EntryKey& key, base::ByteView value);
  // Removes the entry (the storage service's "delete").
  std::expected<void, YelbError> delete_entry(const EntryKey& key);
  // `get` at the identity entry key of `name` alone (no seed in the material).
  std::expected<std::optional<base::Bytes>, YelbError> get_named(std::string_view name);
  // `get` of every key, with the misses asked in as few round trips as
  // possible: one result per key, in order. What it fetches is not cached.
  std::vector<std::expected<std::optional<base::Bytes>, YelbError>> get_many(std::span<const EntryKey> keys);

  // --- device scope ----------------------------------------------------------------
  std::expected<std::optional<base::Bytes>, YelbError> get_device(std::string_view name);
  std::expected<void, YelbError> put_device(std::string_view name, base::ByteView value);
  std::expected<void, YelbError> delete_device(std::string_view name);

  // --- raw access --------------------------------------------------------------------
  // The stored bytes as they are: no cache, no opening.
  std::expected<std::optional<base::Bytes>, YelbError> get_raw(const EntryKey& key);
  // Sends one request and waits for its reply.
  std::expected<void, YelbError> call(Batch batch);
  std::expected<VaultStats, YelbError> call(Stats stats);
  // True when the vault is degraded, or when nobody can be asked.
  bool query_flag();

  // --- keys ------------------------------------------------------------------------------
  // Identity entry key of a name alone: derive_key(app + ".storage.entry.v0", name).
  EntryKey named_key(std::string_view name) const;
  EntryKey device_entry_key(std::string_view name) const;
  // Value key of an identity-scope entry; a Crypto error before set_identity.
  std::expected<base::Secret<32>, YelbError> entry_encryption_key(const EntryKey& key) const;
  // With an install secret: derive_key(device secret context, entry key,
  // device id, secret); without: derive_key(device context, entry key, device id).
  base::Secret<32> device_value_key(const EntryKey& key) const;
  // The value key of device-scope values stored without the install secret.
  base::Secret<32> device_id_value_key(const EntryKey& key) const;

  // Records `stored` (the bytes as they are stored) or, when null, the
  // entry's absence in the read cache.
  void cache_store(const EntryKey& key, std::optional<base::Bytes> stored);
  // Forgets what the cache holds for `key`.
  void cache_erase(const EntryKey& key);
  // Stored bytes currently cached (for tests and the status page).
  std::uint64_t cached_bytes() const;
  std::size_t cached_entries() const;

  // The blob-naming key derived from an identity's blob-name secret.
  base::Secret<32> blob_name_key(std::span<const std::uint8_t, 32> secret) const;

 private:
  struct KeyHash {
    std::size_t operator()(const EntryKey& k) const noexcept;
  };
  enum class Lookup { miss, absent, stored };

  template <class Reply, class Make>
  std::expected<Reply, YelbError> send(Make make);

  // What a read miss notes before it asks the vault: it may fill the cache
  // only when no write of the key was in flight then or started since.
  struct MissTicket {
    std::uint64_t gen = 0;
    bool write_in_flight = false;
  };

  Lookup cache_lookup(const EntryKey& key, base::Bytes& out) const;
  MissTicket begin_miss(const EntryKey& key);
  void end_miss(const EntryKey& key, const MissTicket& ticket, std::optional<base::Bytes> stored);
  void begin_write(const EntryKey& key);
  // Records the outcome of a write: the new stored form (or absence) on
  // success; on failure the entry is forgotten, since the vault may hold
  // either form.
  void end_write(const EntryKey& key, bool ok, std::optional<base::Bytes> stored);
  void store_locked(const EntryKey& key, std::optional<base::Bytes> stored);
  void prune_generations_locked();
  std::expected<void, YelbError> send_write(const EntryKey& key, std::optional<base::Bytes> stored);
  std::expected<std::optional<base::Bytes>, YelbError> fetch_stored(const EntryKey& key);
  std::expected<std::optional<base::Bytes>, YelbError> read_with(
      const EntryKey& key, bool device_scope);
  // Opens what fetch_stored found under the key's value key.
  std::expected<std::optional<base::Bytes>, YelbError> open_stored(const EntryKey& key,
                                                                   std::optional<base::Bytes> stored,
                                                                   bool device_scope);
  std::expected<void, YelbError> write_with(const EntryKey& key, base::ByteView value,
                                            bool device_scope);
  std::expected<void, YelbError> remove(const EntryKey& key);
  std::expected<void, YelbError> reply_to_result(std::expected<WriteReply, YelbError> r);

  DeviceVaultOptions options_;
  // The derivation contexts of options_.app_name, worked out once.
  struct Contexts;
  std::shared_ptr<const Contexts> contexts_;

  mutable std::mutex seed_mu_;
  std::optional<Seed> seed_;

  std::mutex mailbox_mu_;
  Mailbox mailbox_;

  mutable std::mutex cache_mu_;
  std::unordered_map<EntryKey, std::optional<base::Bytes>, KeyHash> cache_;
  std::uint64_t cache_bytes_ = 0;
  // Write generations per key, bumped when a write is sent; kept only while a
  // miss or a write is in flight.
  std::unordered_map<EntryKey, std::uint64_t, KeyHash> write_gen_;
  std::unordered_map<EntryKey, std::uint32_t, KeyHash> writes_in_flight_;
  std::uint64_t misses_in_flight_ = 0;
};

}  // namespace yelb
