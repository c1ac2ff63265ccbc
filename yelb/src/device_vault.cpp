/*
 * The callers' side of the device vault: turns names into entry keys, seals values before they
 * leave, opens them on return and trades requests with whatever serves the mailbox. A read passes
 * from read_with to fetch_stored, which tries the cache before asking through get_raw, and ends in
 * open_stored; a write is sealed in write_with and goes out through send_write. The cache keeps
 * the stored form, so a cached value is opened again at each read. Seed, cache and mailbox have a
 * mutex each, and none is held while a caller waits for its reply.
 */
#include "yelb/device_vault.hpp"

#include <chrono>
#include <cstring>

#include "base/bytes.hpp"
#include "primitives/blake3.hpp"
#include "yelb/contexts.hpp"
#include "yelb/seal.hpp"

namespace yelb {

// The context strings set up once per handle rather than at each derivation. Entry keys and value
// keys use different contexts, and so do the identity and device scopes, so equal input never
// gives one key for two purposes.
struct DeviceVault::Contexts {
  explicit Contexts(std::string_view app)
      : identity_entry(context_text(app, kIdentityEntryTail)),
        device_entry(context_text(app, kDeviceEntryTail)),
        identity_value(context_text(app, kIdentityEncryptionTail)),
        device_value(context_text(app, kDeviceEncryptionTail)),
        device_secret_value(context_text(app, kDeviceSecretEncryptionTail)) {}

  primitives::Blake3DeriveContext identity_entry;
  primitives::Blake3DeriveContext device_entry;
  primitives::Blake3DeriveContext identity_value;
  primitives::Blake3DeriveContext device_value;
  primitives::Blake3DeriveContext device_secret_value;
};

// contexts_ reads options_.app_name after options has been moved from, so options_ has to be
// initialised first; members follow their declaration order, not the order written here.
DeviceVault::DeviceVault(Mailbox mailbox, DeviceVaultOptions options)
    : options_(std::move(options)),
      contexts_(std::make_shared<const Contexts>(options_.app_name)),
      mailbox_(std::move(mailbox)) {}

std::size_t DeviceVault::KeyHash::operator()(const EntryKey& k) const noexcept {
  std::uint64_t h;
  std::memcpy(&h, k.data(), sizeof h);  // entry keys are uniform hash outputs
  return static_cast<std::size_t>(h);
}

// --- identity -----------------------------------------------------------------------------

std::optional<Seed> DeviceVault::vault_seed() const {
  std::lock_guard lock(seed_mu_);
  return seed_;
}

// Binds the handle to one seed. Giving the same seed again succeeds, another one fails and leaves
// the first in place.
std::expected<void, YelbError> DeviceVault::set_identity(std::span<const std::uint8_t, 32> seed) {
  std::lock_guard lock(seed_mu_);
  Seed given(seed);
  if (seed_ && !(*seed_ == given)) {
    return std::unexpected(
        YelbError::crypto("vault already bound to a different identity (one identity per device)"));
  }
  seed_ = given;
  return {};
}

// --- keys -------------------------------------------------------------------------------------

EntryKey DeviceVault::named_key(std::string_view name) const {
  // No seed enters the entry key, so an entry can be located or deleted before an identity is set;
  // only its value key needs the seed.
  return derive_entry_key(contexts_->identity_entry, base::as_bytes(name));
}

EntryKey DeviceVault::device_entry_key(std::string_view name) const {
  return derive_entry_key(contexts_->device_entry, base::as_bytes(name));
}

// The value key hashes entry key, seed and device id, 32 bytes each in that order. Since the entry
// key takes part, a sealed value moved under another key does not open. Another order would make
// the values already stored unreadable.
std::expected<base::Secret<32>, YelbError> DeviceVault::entry_encryption_key(const EntryKey& key) const {
  auto seed = vault_seed();
  if (!seed) return std::unexpected(YelbError::crypto(kIdentityNotSet));
  base::Secret<96> material;
  std::memcpy(material.data(), key.data(), 32);
  std::memcpy(material.data() + 32, seed->data(), 32);
  std::memcpy(material.data() + 64, options_.device_id.data(), 32);
  return primitives::blake3_derive_key(contexts_->identity_value, material.span());
}

base::Secret<32> DeviceVault::device_value_key(const EntryKey& key) const {
  // Without an install secret the key rests on the entry key and the device id alone, the same one
  // open_stored falls back to for older values.
  if (!options_.install_secret) return device_id_value_key(key);
  base::Secret<96> material;
  std::memcpy(material.data(), key.data(), 32);
  std::memcpy(material.data() + 32, options_.device_id.data(), 32);
  std::memcpy(material.data() + 64, options_.install_secret->data(), 32);
  return primitives::blake3_derive_key(contexts_->device_secret_value, material.span());
}

base::Secret<32> DeviceVault::device_id_value_key(const EntryKey& key) const {
  base::Secret<64> material;
  std::memcpy(material.data(), key.data(), 32);
  std::memcpy(material.data() + 32, options_.device_id.data(), 32);
  return primitives::blake3_derive_key(contexts_->device_value, material.span());
}

// --- cache --------------------------------------------------------------------------------------

void DeviceVault::cache_store(const EntryKey& key, std::optional<base::Bytes> stored) {
  std::lock_guard lock(cache_mu_);
  store_locked(key, std::move(stored));
}

// Needs cache_mu_ held. Keeps cache_bytes_ equal to the summed sizes of the stored values; an
// entry for a key known to hold nothing counts 0.
void DeviceVault::store_locked(const EntryKey& key, std::optional<base::Bytes> stored) {
  const std::uint64_t incoming = stored ? stored->size() : 0;
  // No single entry is picked for eviction: the whole cache is emptied when the newcomer would
  // pass the limit. A value larger than the limit is still kept, alone, until the next store
  // empties the cache.
  if (!cache_.empty() && cache_bytes_ + incoming > kCacheLimit) {
    cache_.clear();
    cache_bytes_ = 0;
  }
  auto it = cache_.find(key);
  if (it != cache_.end()) {
    cache_bytes_ -= it->second ? it->second->size() : 0;
    it->second = std::move(stored);
  } else {
    cache_.emplace(key, std::move(stored));
  }
  cache_bytes_ += incoming;
}

void DeviceVault::cache_erase(const EntryKey& key) {
  std::lock_guard lock(cache_mu_);
  auto it = cache_.find(key);
  if (it == cache_.end()) return;
  cache_bytes_ -= it->second ? it->second->size() : 0;
  cache_.erase(it);
}

// Opens a cache miss; it must run before the request is sent, so that a write starting after it
// shows as a changed generation. Each call needs one end_miss.
DeviceVault::MissTicket DeviceVault::begin_miss(const EntryKey& key) {
  std::lock_guard lock(cache_mu_);
  ++misses_in_flight_;
  MissTicket t;
  auto g = write_gen_.find(key);
  t.gen = g == write_gen_.end() ? 0 : g->second;
  // The generation alone does not cover a write already under way: it was raised before this
  // ticket and stays the same when the write ends, though the read may have been served before it.
  t.write_in_flight = writes_in_flight_.contains(key);
  return t;
}

void DeviceVault::end_miss(const EntryKey& key, const MissTicket& ticket,
                           std::optional<base::Bytes> stored) {
  std::lock_guard lock(cache_mu_);
  --misses_in_flight_;
  auto g = write_gen_.find(key);
  const std::uint64_t now_gen = g == write_gen_.end() ? 0 : g->second;
  // Keeps the fetched value only if no write of the key overlapped the read. For example, a read
  // takes its ticket at generation 0, a put raises it to 1 and completes, then the read's older
  // reply arrives: 1 is not 0, so it is dropped and the put's value stays cached.
  if (!ticket.write_in_flight && now_gen == ticket.gen) store_locked(key, std::move(stored));
  prune_generations_locked();
}

// Called before the request is sent, and paired with one end_write. Writes of one key are counted,
// as several threads may have one under way at once.
void DeviceVault::begin_write(const EntryKey& key) {
  std::lock_guard lock(cache_mu_);
  ++write_gen_[key];
  ++writes_in_flight_[key];
}

void DeviceVault::end_write(const EntryKey& key, bool ok, std::optional<base::Bytes> stored) {
  std::lock_guard lock(cache_mu_);
  auto w = writes_in_flight_.find(key);
  if (w != writes_in_flight_.end() && --w->second == 0) writes_in_flight_.erase(w);
  if (ok) {
    store_locked(key, std::move(stored));
  } else if (auto it = cache_.find(key); it != cache_.end()) {
    // A failed write may still have reached the vault, for instance when the thread went away
    // before replying, so the entry is forgotten and the next read asks again.
    cache_bytes_ -= it->second ? it->second->size() : 0;
    cache_.erase(it);
  }
  prune_generations_locked();
}

// With nothing in flight no ticket can be compared any more.
void DeviceVault::prune_generations_locked() {
  // Clearing earlier would send a generation back to 0, where an outstanding ticket of 0 would
  // match again and let an outdated value into the cache.
  if (misses_in_flight_ == 0 && writes_in_flight_.empty()) write_gen_.clear();
}

DeviceVault::Lookup DeviceVault::cache_lookup(const EntryKey& key, base::Bytes& out) const {
  std::lock_guard lock(cache_mu_);
  auto it = cache_.find(key);
  if (it == cache_.end()) return Lookup::miss;
  // A key known to hold nothing is an answer of its own and spares the round trip; only a miss has
  // to ask.
  if (!it->second) return Lookup::absent;
  out = *it->second;
  return Lookup::stored;
}

std::uint64_t DeviceVault::cached_bytes() const {
  std::lock_guard lock(cache_mu_);
  return cache_bytes_;
}

std::size_t DeviceVault::cached_entries() const {
  std::lock_guard lock(cache_mu_);
  return cache_.size();
}

// --- mailbox ---------------------------------------------------------------------------------------

namespace {
// How long a caller busy-waits for its reply before it sleeps: about what an
// answer from memory takes, so such a reply needs no sleep and no wake-up.
constexpr std::chrono::microseconds kReplySpin{20};
// Reads asked in one request at most, so one caller's long list never holds
// the service from the others for long.
constexpr std::size_t kGetManyChunk = 1024;
constexpr std::string_view kShortAnswer = "the vault answered a different number of reads than it was asked";
}  // namespace

// One round trip: `make` wraps the reply sender in a request, and the caller blocks until the
// answer comes. The outer error means no answer was had; an error the vault itself reports stays
// inside Reply for the caller to unpack.
template <class Reply, class Make>
std::expected<Reply, YelbError> DeviceVault::send(Make make) {
  auto [tx, rx] = base::oneshot<Reply>();
  {
    // Held only to queue the request, so other callers can queue theirs while this one waits and
    // one commit can serve several writers.
    std::lock_guard lock(mailbox_mu_);
    if (!mailbox_.send(VaultRequest(make(std::move(tx))))) {
      return std::unexpected(YelbError::vault(kThreadGone));
    }
  }
  auto reply = rx.recv(kReplySpin);
  // No reply means the request was dropped unanswered; whether a write in it took effect is not
  // known here.
  if (!reply) return std::unexpected(YelbError::vault(kThreadGone));
  return std::move(*reply);
}

std::expected<void, YelbError> DeviceVault::reply_to_result(std::expected<WriteReply, YelbError> r) {
  if (!r) return std::unexpected(r.error());
  if (!*r) return std::unexpected(YelbError::vault(r->error()));
  return {};
}

std::expected<void, YelbError> DeviceVault::call(Batch batch) {
  return reply_to_result(send<WriteReply>([&](base::OneShotSender<WriteReply> tx) {
    return BatchRequest{std::move(batch.writes), std::move(tx)};
  }));
}

std::expected<VaultStats, YelbError> DeviceVault::call(Stats) {
  return send<VaultStats>([](base::OneShotSender<VaultStats> tx) { return StatsRequest{std::move(tx)}; });
}

bool DeviceVault::query_flag() {
  // What the open already found settles the answer without a round trip. A vault that does not
  // answer counts as degraded too.
  if (options_.mirror_diverged || values_lost() != 0) return true;
  auto r = send<bool>([](base::OneShotSender<bool> tx) { return QueryFlagRequest{std::move(tx)}; });
  return r ? *r : true;
}

std::expected<std::optional<base::Bytes>, YelbError> DeviceVault::get_raw(const EntryKey& key) {
  auto r = send<GetReply>([&](base::OneShotSender<GetReply> tx) { return GetRequest{key, std::move(tx)}; });
  if (!r) return std::unexpected(r.error());
  if (!*r) return std::unexpected(YelbError::vault(r->error()));
  return std::move(**r);
}

// --- reads and writes -------------------------------------------------------------------------------

std::expected<std::optional<base::Bytes>, YelbError> DeviceVault::fetch_stored(const EntryKey& key) {
  base::Bytes stored;
  switch (cache_lookup(key, stored)) {
    case Lookup::stored: return std::optional<base::Bytes>(std::move(stored));
    case Lookup::absent: return std::optional<base::Bytes>();
    case Lookup::miss: break;
  }
  const MissTicket ticket = begin_miss(key);
  auto fetched = get_raw(key);
  if (!fetched) {
    // The miss has to be closed on failure as well, or misses_in_flight_ would never return to 0
    // and generations would pile up. A ticket marked as having a write in flight makes end_miss
    // store nothing.
    end_miss(key, {0, true}, std::nullopt);  // nothing to keep
    return fetched;
  }
  end_miss(key, ticket, *fetched);
  return fetched;
}

std::expected<std::optional<base::Bytes>, YelbError> DeviceVault::read_with(const EntryKey& key,
                                                                            bool device_scope) {
  auto stored = fetch_stored(key);
  if (!stored) return stored;
  return open_stored(key, std::move(*stored), device_scope);
}

std::expected<std::optional<base::Bytes>, YelbError> DeviceVault::open_stored(const EntryKey& key,
                                                                              std::optional<base::Bytes> stored,
                                                                              bool device_scope) {
  // An absent value passes through before any key is derived, so reading a missing identity-scope
  // entry succeeds even with no identity set.
  if (!stored || !options_.seals_entries) return stored;
  base::Secret<32> value_key;
  if (device_scope) {
    value_key = device_value_key(key);
  } else {
    auto k = entry_encryption_key(key);
    if (!k) return std::unexpected(k.error());
    value_key = *k;
  }
  auto opened = open_with_key(*stored, value_key.span());
  // The retry only reads: the value stays under its older key until it is written again. If both
  // keys fail, the first attempt's error is the one reported.
  if (!opened && device_scope && options_.install_secret) {
    // Written before the install had its secret.
    auto older = open_with_key(*stored, device_id_value_key(key).span());
    if (older) opened = std::move(older);
  }
  if (!opened) return std::unexpected(YelbError::crypto(opened.error()));
  return std::optional<base::Bytes>(std::move(*opened));
}

std::expected<void, YelbError> DeviceVault::write_with(const EntryKey& key, base::ByteView value,
                                                       bool device_scope) {
  base::Bytes stored;
  if (options_.seals_entries) {
    base::Secret<32> value_key;
    if (device_scope) {
      value_key = device_value_key(key);
    } else {
      auto k = entry_encryption_key(key);
      // Leaves before anything is sent, so a write without an identity touches neither the vault
      // nor the cache.
      if (!k) return std::unexpected(k.error());
      value_key = *k;
    }
    auto sealed = seal_with_key(value, value_key.span());
    if (!sealed) return std::unexpected(YelbError::crypto(sealed.error()));
    stored = std::move(*sealed);
  } else {
    stored.assign(value.begin(), value.end());
  }
  return send_write(key, std::move(stored));
}

std::expected<void, YelbError> DeviceVault::remove(const EntryKey& key) {
  return send_write(key, std::nullopt);
}

// The cache learns of a write only from its reply.
std::expected<void, YelbError> DeviceVault::send_write(const EntryKey& key,
                                                       std::optional<base::Bytes> stored) {
  begin_write(key);
  std::expected<WriteReply, YelbError> reply;
  if (stored) {
    reply = send<WriteReply>([&](base::OneShotSender<WriteReply> tx) {
      // The bytes are copied into the request because end_write still needs them for the cache
      // once the reply is in.
      return PutRequest{key, *stored, std::move(tx)};
    });
  } else {
    reply = send<WriteReply>(
        [&](base::OneShotSender<WriteReply> tx) { return DeleteRequest{key, std::move(tx)}; });
  }
  auto result = reply_to_result(std::move(reply));
  end_write(key, result.has_value(), std::move(stored));
  return result;
}

std::expected<std::optional<base::Bytes>, YelbError> DeviceVault::get(const EntryKey& key) {
  return read_with(key, false);
}

// Results stand at the positions of their keys, each with its own success or error, and a key
// given twice is answered twice. Values are opened with the identity scope, so sealed device-scope
// entries do not open here.
std::vector<std::expected<std::optional<base::Bytes>, YelbError>> DeviceVault::get_many(
    std::span<const EntryKey> keys) {
  std::vector<std::expected<std::optional<base::Bytes>, YelbError>> out(keys.size());
  std::vector<std::size_t> missed;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    base::Bytes stored;
    switch (cache_lookup(keys[i], stored)) {
      case Lookup::stored: out[i] = std::optional<base::Bytes>(std::move(stored)); break;
      case Lookup::absent: out[i] = std::optional<base::Bytes>(); break;
      case Lookup::miss: missed.push_back(i); break;
    }
  }
  // What is fetched here is not kept: a bulk read would push the entries
  // that are read again and again out of the cache.
  for (std::size_t from = 0; from < missed.size(); from += kGetManyChunk) {
    // With 2,500 misses the requests carry 1,024, 1,024 and 452 keys.
    const std::size_t n = std::min(kGetManyChunk, missed.size() - from);
    std::vector<EntryKey> asked;
    asked.reserve(n);
    for (std::size_t j = 0; j < n; ++j) asked.push_back(keys[missed[from + j]]);
    auto r = send<GetManyReply>(
        [&](base::OneShotSender<GetManyReply> tx) { return GetManyRequest{std::move(asked), std::move(tx)}; });
    // A failure covers the keys of this request only: cached answers and the other requests keep
    // their results. The size check comes before the replies are indexed, so a short answer is
    // never read past its end.
    std::optional<YelbError> failed;
    if (!r) failed = r.error();
    else if (!*r) failed = YelbError::vault(r->error());
    else if ((*r)->size() != n) failed = YelbError::vault(std::string(kShortAnswer));
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t i = missed[from + j];
      if (failed) out[i] = std::unexpected(*failed);
      else out[i] = std::move((**r)[j]);
    }
  }
  // Cached and fetched values are both still in stored form here. One that fails to open turns
  // only its own position into an error.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (out[i] && *out[i]) out[i] = open_stored(keys[i], std::move(*out[i]), false);
  }
  return out;
}
std::expected<void, YelbError> DeviceVault::put(const EntryKey& key, base::ByteView value) {
  return write_with(key, value, false);
}
// Sends no value and derives no value key, so it works without an identity.
std::expected<void, YelbError> DeviceVault::delete_entry(const EntryKey& key) { return remove(key); }
std::expected<std::optional<base::Bytes>, YelbError> DeviceVault::get_named(std::string_view name) {
  return read_with(named_key(name), false);
}
// Device-scope entries are readable before set_identity, as neither their entry key nor their
// value key involves the seed.
std::expected<std::optional<base::Bytes>, YelbError> DeviceVault::get_device(std::string_view name) {
  return read_with(device_entry_key(name), true);
}
std::expected<void, YelbError> DeviceVault::put_device(std::string_view name, base::ByteView value) {
  return write_with(device_entry_key(name), value, true);
}
std::expected<void, YelbError> DeviceVault::delete_device(std::string_view name) {
  return remove(device_entry_key(name));
}

}  // namespace yelb
